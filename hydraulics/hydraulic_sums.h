// Hydraulic summaries of the conduits since the last reset, from the same circularized
// diameters d as the results page (every one of them, in metres):
//   Dh = sum d^5 / sum d^4, the hydraulically weighted diameter (Kolb & Sperry): the
//        diameter that conducts on average, each conduit weighted by its conductance;
//   Kh = pi rho sum d^4 / (128 eta), the theoretical conductivity by Hagen-Poiseuille, in
//        kg m MPa-1 s-1;
//   with the measured area A: the conduit density n / A in mm-2, and Ks = Kh / A in
//        kg m-1 MPa-1 s-1.
// The sums grow while the files load (one pass over each file's values, none later); sum
// d^4 is the record's own, the one the fourth-power mean is drawn from.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/analysis_state.h"
#include "hydraulics/diameter_classes.h"

inline constexpr double METRES_PER_MICROMETRE = 1e-6;

// Water at 20 degrees C: dynamic viscosity in Pa s, density in kg m-3.
inline constexpr double WATER_VISCOSITY_20C = 1.002e-3;
inline constexpr double WATER_DENSITY_20C = 998.2;

// The fluid, and the image area the conduits were counted in (0 when not given), in m2
// and in mm2 as given (each converted once from the user's unit, see hydraulics/area.h).
struct HydraulicSettings {
    double viscosity;
    double density;
    double areaSquareMetres;
    double areaSquareMillimetres;
};

inline constexpr HydraulicSettings WATER_AT_20C{WATER_VISCOSITY_20C, WATER_DENSITY_20C, 0.0, 0.0};

// A setting in SI units (and the area in mm2) that the summaries can compute with: a normal
// double above 0. Zero, infinities and NaN give no result, and a subnormal value has lost
// digits and makes its quotients overflow (an area of 3e-308 um2, a density of infinity).
inline bool isComputableSetting(double value) { return std::isnormal(value) && value > 0.0; }

// The range of isComputableSetting, for messages.
inline constexpr char COMPUTABLE_RANGE_TEXT[] = "2.2e-308 and 1.8e308";

struct HydraulicSums {
    int32_t finitePositive;  // values that are finite and above zero
    double sumD5;            // over every value, as sum d^4 is
    DiameterClasses classes;  // kept only when their width is above 0
};

// Starts a new accumulation, as resetAnalysis does for the record; classes of the given
// width in micrometres, none when 0.
void resetHydraulicSums(HydraulicSums& sums, double classWidthMicrometres);

// Adds the file that the record has just loaded (its fileCircularized values). Call once
// after each load that succeeded, as the statistics run once.
void addFileToHydraulicSums(HydraulicSums& sums, const AnalysisState& state);

// Adds one file's circularized diameters kept elsewhere, in the record's order: the same
// sums as addFileToHydraulicSums when the files are added in the order they loaded.
void addDiametersToHydraulicSums(HydraulicSums& sums, const float* diameters, int32_t count);

// The summaries; NaN where there is no value: Dh, Kh and Ks when no diameter is finite and
// positive (or their sums are not finite), the density when no file was read, the density
// and Ks when no area was given.
struct HydraulicSummary {
    double hydraulicDiameter;        // m
    double conductivity;             // Kh, kg m MPa-1 s-1
    double conduitDensity;           // mm-2
    double areaSpecificConductivity;  // Ks, kg m-1 MPa-1 s-1
};

HydraulicSummary summarizeHydraulics(const AnalysisState& state, const HydraulicSums& sums,
                                     const HydraulicSettings& settings);
