// The hydraulic summaries: Dh, Kh, the conduit density and Ks.
#include "hydraulics/hydraulic_sums.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double NOT_AVAILABLE = std::numeric_limits<double>::quiet_NaN();

// Kh by Hagen-Poiseuille comes out per pascal; conductivities are given per megapascal.
constexpr double PASCALS_PER_MEGAPASCAL = 1e6;

// d^5 as the record forms d^4, one product more: (((d d) d) d) d.
double fifthPower(double d) { return (((d * d) * d) * d) * d; }

// A value, or NaN when the sums behind it give none (a NaN or infinite diameter makes
// every sum non-finite, as it makes the page's results).
double finiteOrNotAvailable(double value) { return std::isfinite(value) ? value : NOT_AVAILABLE; }

}  // namespace

void resetHydraulicSums(HydraulicSums& sums, double classWidthMicrometres) {
    sums.finitePositive = 0;
    sums.sumD5 = 0.0;
    resetDiameterClasses(sums.classes, classWidthMicrometres);
}

void addFileToHydraulicSums(HydraulicSums& sums, const AnalysisState& state) {
    addDiametersToHydraulicSums(sums, state.fileCircularized, state.fileElements);
}

void addDiametersToHydraulicSums(HydraulicSums& sums, const float* diameters, int32_t count) {
    const bool keepClasses = sums.classes.widthMicrometres > 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const float d = diameters[i];
        sums.sumD5 += fifthPower(d);
        if (std::isfinite(d) && d > 0.0f) sums.finitePositive += 1;
        if (keepClasses) addToDiameterClasses(sums.classes, d);
    }
}

HydraulicSummary summarizeHydraulics(const AnalysisState& state, const HydraulicSums& sums,
                                     const HydraulicSettings& settings) {
    HydraulicSummary summary{NOT_AVAILABLE, NOT_AVAILABLE, NOT_AVAILABLE, NOT_AVAILABLE};
    const bool haveArea = settings.areaSquareMetres > 0.0;
    if (haveArea && state.filesRead > 0) {
        summary.conduitDensity = static_cast<double>(state.totalElements) / settings.areaSquareMillimetres;
    }
    if (sums.finitePositive == 0) return summary;
    summary.hydraulicDiameter = finiteOrNotAvailable(sums.sumD5 / state.sumD4);
    // pi rho sum d^4 / (128 eta): kg m-3 m4 / (Pa s) = kg m Pa-1 s-1, then per MPa.
    const double perPascal = (std::numbers::pi * settings.density * state.sumD4) / (128.0 * settings.viscosity);
    summary.conductivity = finiteOrNotAvailable(perPascal * PASCALS_PER_MEGAPASCAL);
    if (haveArea) summary.areaSpecificConductivity = finiteOrNotAvailable(summary.conductivity / settings.areaSquareMetres);
    return summary;
}
