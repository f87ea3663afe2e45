// The accumulated measures: for each quantity the running sums it keeps in the analysis
// record and the results drawn from them. One table serves every place that walks them:
// the statistics add to the sums and recompute the results, the reset clears the sums,
// the results page and the report show the results.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/analysis_state.h"

// The shapes whose total since the last reset divides a measure's sums.
enum class ShapeGroup { circularized, circles, ellipses, rectangles };

// What a measure's values are: lengths in the unit the scale factor gives (metres), or
// ratios without a unit.
enum class MeasureUnit { length, ratio };

// A result field of the record with its name, as the outputs name it.
struct ResultField {
    const char* name;
    double AnalysisState::*value;
};

// What one shape adds to a measure: its value and its square. The square is its own
// term because the ratios add the quotient of exact squares, (r r) / (t t), which is not
// always the square of the rounded quotient.
struct MeasureTerm {
    double value;
    double square;
};

struct AccumulatedMeasure {
    ShapeGroup group;
    MeasureUnit unit;
    double AnalysisState::*sum;
    double AnalysisState::*sumSquares;
    double AnalysisState::*sumFourthPowers;  // the circularized values only; else null
    ResultField mean;
    ResultField sd;
    // The term of shape i of the current file's group (scaled measurements, or the
    // circularized values in fileCircularized).
    MeasureTerm (*term)(const AnalysisState& state, int32_t i);
};

// The terms, each as its comment in the table describes it.
MeasureTerm circularizedTerm(const AnalysisState& state, int32_t i);
MeasureTerm circleDiameterTerm(const AnalysisState& state, int32_t i);
MeasureTerm majorAxisTerm(const AnalysisState& state, int32_t i);
MeasureTerm minorAxisTerm(const AnalysisState& state, int32_t i);
MeasureTerm eccentricityTerm(const AnalysisState& state, int32_t i);
MeasureTerm radialSideTerm(const AnalysisState& state, int32_t i);
MeasureTerm tangentialSideTerm(const AnalysisState& state, int32_t i);
MeasureTerm radialTangentialTerm(const AnalysisState& state, int32_t i);
MeasureTerm longSideTerm(const AnalysisState& state, int32_t i);
MeasureTerm shortSideTerm(const AnalysisState& state, int32_t i);
MeasureTerm longShortTerm(const AnalysisState& state, int32_t i);

// The measures in the order the results are listed.
enum class Measure {
    diameter,
    circle,
    major,
    minor,
    eccentricity,
    radial,
    tangential,
    radialTangential,
    longSide,
    shortSide,
    longShort,
};

namespace measure_table {
using S = AnalysisState;
constexpr AccumulatedMeasure length(ShapeGroup group, double S::*sum, double S::*squares, ResultField mean,
                                    ResultField sd, MeasureTerm (*term)(const S&, int32_t)) {
    return {group, MeasureUnit::length, sum, squares, nullptr, mean, sd, term};
}
constexpr AccumulatedMeasure ratio(ShapeGroup group, double S::*sum, double S::*squares, ResultField mean,
                                   ResultField sd, MeasureTerm (*term)(const S&, int32_t)) {
    return {group, MeasureUnit::ratio, sum, squares, nullptr, mean, sd, term};
}
}  // namespace measure_table

// Indexed by Measure.
inline constexpr AccumulatedMeasure ACCUMULATED_MEASURES[] = {
    // Circularized values; also their fourth powers, for the fourth-power mean.
    {ShapeGroup::circularized, MeasureUnit::length, &AnalysisState::sumD, &AnalysisState::sumD2,
     &AnalysisState::sumD4, {"meanDiameter", &AnalysisState::meanDiameter},
     {"sdDiameter", &AnalysisState::sdDiameter}, circularizedTerm},
    measure_table::length(ShapeGroup::circles, &AnalysisState::sumCircle, &AnalysisState::sumCircle2,
                          {"meanCircle", &AnalysisState::meanCircle}, {"sdCircle", &AnalysisState::sdCircle},
                          circleDiameterTerm),
    measure_table::length(ShapeGroup::ellipses, &AnalysisState::sumMajor, &AnalysisState::sumMajor2,
                          {"meanMajor", &AnalysisState::meanMajor}, {"sdMajor", &AnalysisState::sdMajor},
                          majorAxisTerm),
    measure_table::length(ShapeGroup::ellipses, &AnalysisState::sumMinor, &AnalysisState::sumMinor2,
                          {"meanMinor", &AnalysisState::meanMinor}, {"sdMinor", &AnalysisState::sdMinor},
                          minorAxisTerm),
    measure_table::ratio(ShapeGroup::ellipses, &AnalysisState::sumEcc, &AnalysisState::sumEcc2,
                         {"meanEccentricity", &AnalysisState::meanEccentricity},
                         {"sdEccentricity", &AnalysisState::sdEccentricity}, eccentricityTerm),
    measure_table::length(ShapeGroup::rectangles, &AnalysisState::sumRadial, &AnalysisState::sumRadial2,
                          {"meanRadial", &AnalysisState::meanRadial}, {"sdRadial", &AnalysisState::sdRadial},
                          radialSideTerm),
    measure_table::length(ShapeGroup::rectangles, &AnalysisState::sumTangential, &AnalysisState::sumTangential2,
                          {"meanTangential", &AnalysisState::meanTangential},
                          {"sdTangential", &AnalysisState::sdTangential}, tangentialSideTerm),
    measure_table::ratio(ShapeGroup::rectangles, &AnalysisState::sumRadTang, &AnalysisState::sumRadTang2,
                         {"meanRadialTangential", &AnalysisState::meanRadialTangential},
                         {"sdRadialTangential", &AnalysisState::sdRadialTangential}, radialTangentialTerm),
    measure_table::length(ShapeGroup::rectangles, &AnalysisState::sumLong, &AnalysisState::sumLong2,
                          {"meanLong", &AnalysisState::meanLong}, {"sdLong", &AnalysisState::sdLong}, longSideTerm),
    measure_table::length(ShapeGroup::rectangles, &AnalysisState::sumShort, &AnalysisState::sumShort2,
                          {"meanShort", &AnalysisState::meanShort}, {"sdShort", &AnalysisState::sdShort},
                          shortSideTerm),
    measure_table::ratio(ShapeGroup::rectangles, &AnalysisState::sumLongShort, &AnalysisState::sumLongShort2,
                         {"meanLongShort", &AnalysisState::meanLongShort},
                         {"sdLongShort", &AnalysisState::sdLongShort}, longShortTerm),
};

inline constexpr std::size_t MEASURE_COUNT = std::size(ACCUMULATED_MEASURES);
static_assert(MEASURE_COUNT == static_cast<std::size_t>(Measure::longShort) + 1, "one entry per Measure");

constexpr const AccumulatedMeasure& accumulatedMeasure(Measure measure) {
    return ACCUMULATED_MEASURES[static_cast<std::size_t>(measure)];
}

// The results of the circularized values beyond their mean and SD, in the order listed:
// the standard error, and the fourth-power mean with the SD and SE about it.
inline constexpr ResultField CIRCULARIZED_SPREAD_RESULTS[] = {
    {"seDiameter", &AnalysisState::seDiameter},
    {"meanFourthDiameter", &AnalysisState::meanFourthDiameter},
    {"sdFourthDiameter", &AnalysisState::sdFourthDiameter},
    {"seFourthDiameter", &AnalysisState::seFourthDiameter},
};

// Where a group's counts live: the current file's count, the total since the reset, and
// how many of the file's shapes the record holds at most.
struct ShapeGroupFields {
    int32_t AnalysisState::*fileCount;
    int32_t AnalysisState::*total;
    int32_t capacity;
};

// Indexed by ShapeGroup.
inline constexpr ShapeGroupFields SHAPE_GROUPS[] = {
    {&AnalysisState::fileElements, &AnalysisState::totalElements, MAX_SHAPES_PER_FILE},
    {&AnalysisState::fileCircles, &AnalysisState::totalCircles, MAX_SHAPES_PER_KIND},
    {&AnalysisState::fileEllipses, &AnalysisState::totalEllipses, MAX_SHAPES_PER_KIND},
    {&AnalysisState::fileRects, &AnalysisState::totalRects, MAX_SHAPES_PER_KIND},
};

constexpr const ShapeGroupFields& shapeGroupFields(ShapeGroup group) {
    return SHAPE_GROUPS[static_cast<std::size_t>(group)];
}
