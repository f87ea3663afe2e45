// The hydraulic summaries and the diameter classes as text, the same for every place that
// shows them (the report's outputs, the window): the JSON member and CSV fields, the lines
// under the page, the class table and what the class figure shows.
#pragma once

#include <string>

#include "figure/class_figure.h"
#include "hydraulics/diameter_classes.h"
#include "hydraulics/hydraulic_sums.h"

// The "hydraulics" member of the JSON, a line of its own ending in ",\n": Dh, Kh and,
// with an area, the conduit density and Ks (null where there is no value), the constants
// used and the unit of each.
std::string hydraulicJsonMember(const HydraulicSummary& summary, const HydraulicSettings& settings);

// The columns the summaries add to each --per-file row (",name..."), and one row's values
// (NA where there is no value). The density and Ks only with an area.
std::string hydraulicCsvColumns(const HydraulicSettings& settings);
std::string hydraulicCsvFields(const HydraulicSummary& summary, const HydraulicSettings& settings);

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
