// Running sums over every file since the last reset and the results drawn from them.
// Earlier files live on only in the sums, so each load costs one pass over its own
// shapes. Every value is widened to double; NaN and infinity (empty or single-element
// groups, zero sides) are stored as they come.
#include "core/statistics.h"

#include <cmath>
#include <utility>

#include "core/measures.h"

const char SAVECLIP_FULL_TEXT[] = "Too many cells for SaveClip";
const char SAVECLIP_FULL_CAPTION[] = "Note";

namespace {

double mean(double sum, int32_t n) { return sum / static_cast<double>(n); }

// What a shape adds to a measure of its value. Every 32-bit value is widened to double
// first, so the product of two of them is exact.
MeasureTerm plainTerm(double x) { return {x, x * x}; }

// The squared ratios are quotients of the exact squares, not squares of the quotients.
MeasureTerm ratioTerm(double numerator, double denominator) {
    return {numerator / denominator, (numerator * numerator) / (denominator * denominator)};
}

int32_t withinCapacity(int32_t count, int32_t capacity) {
    if (count < 0) return 0;
    return count > capacity ? capacity : count;
}

// The one-pass standard deviation, in this order: S times S, divided by n, Q minus that,
// divided by n - 1, square root. Rounding can leave the difference slightly negative
// for equal values, and the SD is then NaN.
double standardDeviation(double sum, double sumSquares, int32_t n) {
    const double spread = sumSquares - (sum * sum) / static_cast<double>(n);
    return std::sqrt(spread / static_cast<double>(n - 1));
}

// A measure's mean and SD, from its sums and its group's total since the reset.
void drawMeanAndSd(AnalysisState& s, const AccumulatedMeasure& measure) {
    const int32_t n = s.*shapeGroupFields(measure.group).total;
    s.*measure.mean.value = mean(s.*measure.sum, n);
    s.*measure.sd.value = standardDeviation(s.*measure.sum, s.*measure.sumSquares, n);
}

// The running sums of one measure grow by the terms of the current file's shapes of its
// group, in file order; then its mean and SD are drawn anew, except the circularized
// values', which come after the extremes and the clipboard list, so that a repaint
// under the list's note shows them as before the load. Instantiated per measure, so
// that each term is a known call the compiler can inline.
template <std::size_t M>
void accumulateMeasure(AnalysisState& s) {
    constexpr AccumulatedMeasure measure = ACCUMULATED_MEASURES[M];
    constexpr ShapeGroupFields group = shapeGroupFields(measure.group);
    const int32_t count = withinCapacity(s.*group.fileCount, group.capacity);
    for (int32_t i = 0; i < count; ++i) {
        const MeasureTerm term = measure.term(s, i);
        s.*measure.sum += term.value;
        s.*measure.sumSquares += term.square;
        if constexpr (measure.sumFourthPowers != nullptr) {
            const double d = term.value;
            s.*measure.sumFourthPowers += ((d * d) * d) * d;
        }
    }
    if constexpr (measure.group != ShapeGroup::circularized) drawMeanAndSd(s, measure);
}

template <std::size_t... M>
void accumulateMeasures(AnalysisState& s, std::index_sequence<M...>) {
    (accumulateMeasure<M>(s), ...);
}

// Strict comparisons: an equal value keeps the extreme, and NaN changes neither.
void updateExtremes(AnalysisState& s, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const double d = s.fileCircularized[i];
        if (d < s.narrowestDiameter) s.narrowestDiameter = d;
        if (d > s.widestDiameter) s.widestDiameter = d;
    }
}

// A file is appended whole or not at all. A total of SAVECLIP_CAPACITY is refused as
// well, so the list never holds more than SAVECLIP_CAPACITY - 1 values, the same
// threshold at which the export refuses.
void appendToSaveClipList(AnalysisState& s, int32_t count, MessageOwner owner) {
    if (count < 1) return;
    if (s.totalElements >= SAVECLIP_CAPACITY) {
        showMessage(owner, SAVECLIP_FULL_TEXT, SAVECLIP_FULL_CAPTION, MessageIcon::information);
        return;
    }
    // The totals already include this file, so its values follow the earlier ones.
    const int32_t first = s.totalElements - count;
    if (first < 0) return;  // only a record whose totals were never loaded
    for (int32_t i = 0; i < count; ++i) s.saveClipList[first + i] = s.fileCircularized[i];
}

void computeCircularizedResults(AnalysisState& s) {
    drawMeanAndSd(s, accumulatedMeasure(Measure::diameter));
    const int32_t n = s.totalElements;
    const double count = n;
    s.seDiameter = s.sdDiameter / std::sqrt(count);
    // The fourth-power mean, each fourth root taken as two square roots.
    s.meanFourthDiameter = std::sqrt(std::sqrt(s.sumD4)) / std::sqrt(std::sqrt(count));
    // Spread about the fourth-power mean: the expanded sum of (d - M)^2 over every value
    // since the reset, divided by (n - 1) n, which double holds exactly for any count.
    const double m = s.meanFourthDiameter;
    const double numerator = (s.sumD2 - (2.0 * m) * s.sumD) + (count * m) * m;
    s.seFourthDiameter = std::sqrt(numerator / (static_cast<double>(n - 1) * count));
    s.sdFourthDiameter = std::sqrt(count) * s.seFourthDiameter;
}

}  // namespace

void accumulateStatistics(AnalysisState& state, MessageOwner owner) {
    accumulateMeasures(state, std::make_index_sequence<MEASURE_COUNT>());
    const int32_t elements = withinCapacity(state.fileElements, MAX_SHAPES_PER_FILE);
    updateExtremes(state, elements);
    appendToSaveClipList(state, elements, owner);
    computeCircularizedResults(state);
}

// What one shape adds to each measure.

MeasureTerm circularizedTerm(const AnalysisState& state, int32_t i) { return plainTerm(state.fileCircularized[i]); }

MeasureTerm circleDiameterTerm(const AnalysisState& state, int32_t i) { return plainTerm(state.circleDiameter[i]); }

MeasureTerm majorAxisTerm(const AnalysisState& state, int32_t i) { return plainTerm(state.ellipseMajor[i]); }

MeasureTerm minorAxisTerm(const AnalysisState& state, int32_t i) { return plainTerm(state.ellipseMinor[i]); }

// Divided by the minor axis: 0 for a circle, sqrt(3) for axes 2 to 1, unbounded as the
// ellipse flattens.
MeasureTerm eccentricityTerm(const AnalysisState& state, int32_t i) {
    const double a = state.ellipseMajor[i];
    const double b = state.ellipseMinor[i];
    return plainTerm(std::sqrt(a * a - b * b) / b);
}

MeasureTerm radialSideTerm(const AnalysisState& state, int32_t i) { return plainTerm(state.rectRadial[i]); }

MeasureTerm tangentialSideTerm(const AnalysisState& state, int32_t i) { return plainTerm(state.rectTangential[i]); }

MeasureTerm radialTangentialTerm(const AnalysisState& state, int32_t i) {
    return ratioTerm(state.rectRadial[i], state.rectTangential[i]);
}

// The long side is the tangential one only when it is strictly longer.
MeasureTerm longSideTerm(const AnalysisState& state, int32_t i) {
    const double r = state.rectRadial[i];
    const double t = state.rectTangential[i];
    return plainTerm(r < t ? t : r);
}

MeasureTerm shortSideTerm(const AnalysisState& state, int32_t i) {
    const double r = state.rectRadial[i];
    const double t = state.rectTangential[i];
    return plainTerm(r < t ? r : t);
}

MeasureTerm longShortTerm(const AnalysisState& state, int32_t i) {
    return ratioTerm(longSideTerm(state, i).value, shortSideTerm(state, i).value);
}
