// The hydraulic summaries and the diameter classes as text, the same for every place that
// shows them (quorvalen-report and the window): the summaries' names, labels and units,
// the lines under the page, the class table and what the class figure shows.
#pragma once

#include <string>

#include "figure/class_figure.h"
#include "hydraulics/diameter_classes.h"
#include "hydraulics/hydraulic_sums.h"

// A summary as the JSON, the CSV and the lines under the page name it, with its unit.
struct SummaryField {
    const char* name;
    const char* label;  // under the page
    const char* unit;
    double HydraulicSummary::*value;
    bool needsArea;
};

inline constexpr SummaryField SUMMARY_FIELDS[] = {
    {"hydraulicDiameter", "Hydraulically weighted diameter Dh", "m", &HydraulicSummary::hydraulicDiameter, false},
    {"conductivity", "Theoretical conductivity Kh", "kg m MPa-1 s-1", &HydraulicSummary::conductivity, false},
    {"conduitDensity", "Conduit density", "mm-2", &HydraulicSummary::conduitDensity, true},
    {"areaSpecificConductivity", "Area-specific conductivity Ks", "kg m-1 MPa-1 s-1",
     &HydraulicSummary::areaSpecificConductivity, true},
};

// The constants the summaries were computed with.
struct ConstantField {
    const char* name;
    const char* unit;
    double HydraulicSettings::*value;
    bool needsArea;
};

inline constexpr ConstantField CONSTANT_FIELDS[] = {
    {"viscosity", "Pa s", &HydraulicSettings::viscosity, false},
    {"density", "kg m-3", &HydraulicSettings::density, false},
    {"area", "m2", &HydraulicSettings::areaSquareMetres, true},
};

inline bool hasArea(const HydraulicSettings& settings) { return settings.areaSquareMetres > 0.0; }

// Each field that applies: those that need an area only when one was given.
template <typename Field, std::size_t N, typename Visit>
void forEachApplying(const Field (&fields)[N], const HydraulicSettings& settings, Visit visit) {
    for (const Field& field : fields) {
        if (!field.needsArea || hasArea(settings)) visit(field);
    }
}


// The lines after the results page: an empty line, each summary with its unit ("%.3e" as
// the page writes numbers, NA where there is no value), then the constants used; each
// line ends in "\n".
std::string hydraulicLinesText(const HydraulicSummary& summary, const HydraulicSettings& settings);

// The class table as CSV: class, its bounds in micrometres, conduits, % of conduits,
// % of Kh and its running sum, ending with the row of values that are not finite or not
// positive.
std::string classTableText(const DiameterClasses& classes);

// A CSV text field, always quoted, inner quotes doubled (RFC 4180), as UTF-8.
std::string csvTextField(const std::string& text);

// The class figure: the classes up to the last that holds a conduit, a subtitle with the
// number of conduits and Dh, and a note of the conduits that have no bar. No classes when
// no conduit has a finite, positive diameter.
ClassFigure classFigure(const DiameterClasses& classes, const std::string& title, double hydraulicDiameter);
