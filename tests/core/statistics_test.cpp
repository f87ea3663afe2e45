// Accumulated statistics: the worked values, the order of the sums across files, the
// extremes, NaN and infinity, and the clipboard list with its capacity note.
#include "core/statistics.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/circularize.h"
#include "tests/support/test_support.h"

namespace {

// A file's shapes as the reader would leave them (scale factor 1), taken into the
// analysis the way a successful load does.
struct FileShapes {
    std::vector<float> circles;
    std::vector<std::pair<float, float>> ellipses;  // major, minor
    std::vector<std::pair<float, float>> rects;     // radial, tangential
};

// Copies the shapes into the state's per-file arrays from index 0 and sets the three counts, then
// hands the file to addFileToAnalysis. Each vector must fit its array in the state. The owner is
// passed through unchanged, so any message the analysis raises carries it.
void accumulate(AnalysisState& state, const FileShapes& file, MessageOwner owner = nullptr) {
    state.scaleFactor = 1.0f;
    state.fileCircles = static_cast<int32_t>(file.circles.size());
    state.fileEllipses = static_cast<int32_t>(file.ellipses.size());
    state.fileRects = static_cast<int32_t>(file.rects.size());
    for (std::size_t i = 0; i < file.circles.size(); ++i) state.circleDiameter[i] = file.circles[i];
    for (std::size_t i = 0; i < file.ellipses.size(); ++i) {
        state.ellipseMajor[i] = file.ellipses[i].first;
        state.ellipseMinor[i] = file.ellipses[i].second;
    }
    for (std::size_t i = 0; i < file.rects.size(); ++i) {
        state.rectRadial[i] = file.rects[i].first;
        state.rectTangential[i] = file.rects[i].second;
    }
    addFileToAnalysis(state, owner);
}

// Prints with four significant digits, so a result compares by its printed form. For example, the
// fourth-power mean of 2 and 4, (272 / 2) to the power 0.25 = 3.41498..., prints "3.415".
std::string fourDigits(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// Worked values for the diameters 2 and 4. The mean is 6 / 2 = 3. The sd is sqrt((20 - 36 / 2) /
// 1) = sqrt 2, and the se is sqrt 2 / sqrt 2 = 1. The fourth powers sum to 16 + 256 = 272.
TEST(Statistics, TwoCirclesWorkedValues) {
    auto state = makeFreshState();
    MessageRecorder recorder;
    accumulate(*state, {{2.0f, 4.0f}, {}, {}});
    EXPECT_EQ(3.0, state->meanCircle);
    EXPECT_EQ(std::sqrt(2.0), state->sdCircle);
    EXPECT_EQ(3.0, state->meanDiameter);
    EXPECT_EQ(std::sqrt(2.0), state->sdDiameter);
    EXPECT_EQ(1.0, state->seDiameter);
    EXPECT_EQ("3.415", fourDigits(state->meanFourthDiameter));
    EXPECT_NEAR(std::pow(272.0 / 2.0, 0.25), state->meanFourthDiameter, 1e-15);
    // Traced through the formula written out below: sqrt((20 - 2 * 3.415 * 6 + 2 * 3.415 * 3.415)
    // / (1 * 2)) = sqrt(1.172), which is 1.083. Times sqrt 2 that gives the sd of 1.531.
    EXPECT_EQ("1.083", fourDigits(state->seFourthDiameter));
    EXPECT_EQ("1.531", fourDigits(state->sdFourthDiameter));
    EXPECT_EQ(2.0, state->narrowestDiameter);
    EXPECT_EQ(4.0, state->widestDiameter);
    // No ellipses and no rectangles were given, so each of these results divides a zero sum by a
    // zero count and comes out NaN.
    const double ellipseAndRectangleResults[] = {
        state->meanMajor, state->sdMajor, state->meanMinor, state->sdMinor,
        state->meanEccentricity, state->sdEccentricity, state->meanRadial, state->sdRadial,
        state->meanTangential, state->sdTangential, state->meanRadialTangential,
        state->sdRadialTangential, state->meanLong, state->sdLong, state->meanShort,
        state->sdShort, state->meanLongShort, state->sdLongShort};
    for (double result : ellipseAndRectangleResults) EXPECT_TRUE(std::isnan(result)) << result;
    EXPECT_TRUE(recorder.messages().empty());
}

// The results come from sums kept over all files, so one file of two circles and two files of one
// circle must agree in every result.
TEST(Statistics, TwoFilesOfOneCircleEqualOneFileOfTwo) {
    auto together = makeFreshState();
    accumulate(*together, {{2.0f, 4.0f}, {}, {}});
    auto apart = makeFreshState();
    accumulate(*apart, {{2.0f}, {}, {}});
    // With a count of 1, the sd divides by n - 1 = 0 and gives NaN, and so does the se taken from
    // it.
    EXPECT_TRUE(std::isnan(apart->sdCircle));
    EXPECT_TRUE(std::isnan(apart->sdDiameter));
    EXPECT_TRUE(std::isnan(apart->seDiameter));
    EXPECT_EQ(2.0, apart->meanCircle);
    accumulate(*apart, {{4.0f}, {}, {}});
    expectSameResults(*together, *apart);
    EXPECT_EQ(2.0, apart->narrowestDiameter);
    EXPECT_EQ(4.0, apart->widestDiameter);
}

// The eccentricity is sqrt(major² - minor²) / minor. For (2, 1) that is sqrt 3 / 1, and for (3, 3)
// it is 0, so the sum is sqrt 3 and the mean is sqrt 3 / 2. The axis sums are 2 + 3 = 5 and 1 + 3
// = 4, and their squares sum to 4 + 9 = 13 and 1 + 9 = 10.
TEST(Statistics, EccentricityDividesByTheMinorAxis) {
    auto state = makeFreshState();
    accumulate(*state, {{}, {{2.0f, 1.0f}, {3.0f, 3.0f}}, {}});
    EXPECT_EQ(std::sqrt(3.0), state->sumEcc);
    EXPECT_EQ(std::sqrt(3.0) * std::sqrt(3.0), state->sumEcc2);
    EXPECT_EQ(std::sqrt(3.0) / 2.0, state->meanEccentricity);
    EXPECT_EQ(5.0, state->sumMajor);
    EXPECT_EQ(4.0, state->sumMinor);
    EXPECT_EQ(13.0, state->sumMajor2);
    EXPECT_EQ(10.0, state->sumMinor2);
}

TEST(Statistics, RectangleSidesAndRatios) {
    const struct {
        const char* name;
        float radial, tangential;
        // For each case: the radial / tangential ratio and its square, then the long side, the
        // short side, and the long / short ratio and its square, as the record's sums should hold
        // them for one rectangle.
        double radTang, radTang2, longSide, shortSide, longShort, longShort2;
    } cases[] = {
        {"equal sides", 3, 3, 1, 1, 3, 3, 1, 1},
        {"radial shorter", 1, 2, 0.5, 0.25, 2, 1, 2, 4},
        {"radial longer", 2, 1, 2, 4, 2, 1, 2, 4},
        // 1 / 25 = 0.04, where (1 / 5) squared would give 0.04000000000000001.
        {"ratio from the exact squares", 1, 5, 0.2, 1.0 / 25.0, 5, 1, 5, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = makeFreshState();
        accumulate(*state, {{}, {}, {{c.radial, c.tangential}}});
        EXPECT_EQ(c.radTang, state->sumRadTang);
        // The squared ratio is checked exactly, so it must come from dividing the squares (1 /
        // 25), not from squaring the ratio.
        EXPECT_EQ(c.radTang2, state->sumRadTang2);
        EXPECT_EQ(c.longSide, state->sumLong);
        EXPECT_EQ(c.longSide * c.longSide, state->sumLong2);
        EXPECT_EQ(c.shortSide, state->sumShort);
        EXPECT_EQ(c.shortSide * c.shortSide, state->sumShort2);
        EXPECT_EQ(c.longShort, state->sumLongShort);
        EXPECT_EQ(c.longShort2, state->sumLongShort2);
        EXPECT_EQ(c.radial, state->sumRadial);
        EXPECT_EQ(c.tangential, state->sumTangential);
        EXPECT_EQ(c.radTang, state->meanRadialTangential);
    }
}

// A zero minor axis or a zero tangential side divides by zero. With a nonzero numerator the result
// is infinite: sqrt(25) / 0 for the ellipse, 4 / 0 for the rectangle. These infinities go into the
// sums unchanged.
TEST(Statistics, NonFiniteValuesAreStoredAsTheyCome) {
    auto state = makeFreshState();
    accumulate(*state, {{2.0f}, {{5.0f, 0.0f}}, {{4.0f, 0.0f}}});
    EXPECT_TRUE(std::isinf(state->sumEcc));
    EXPECT_TRUE(std::isinf(state->meanEccentricity));
    EXPECT_TRUE(std::isinf(state->sumRadTang));
    EXPECT_TRUE(std::isinf(state->meanLongShort));
    EXPECT_TRUE(std::isnan(state->sdMajor)) << "a count of 1 divides by zero";
    // The flat ellipse and rectangle circularize to NaN: the sums turn NaN, but only the
    // circle moves the extremes.
    EXPECT_TRUE(std::isnan(state->fileCircularized[1]));
    // The circularized values are stored in shape order: the circle at 0, the ellipse at 1, the
    // rectangle at 2.
    EXPECT_TRUE(std::isnan(state->fileCircularized[2]));
    EXPECT_TRUE(std::isnan(state->sumD));
    EXPECT_TRUE(std::isnan(state->meanDiameter));
    // A comparison with NaN is false, so neither NaN moves an extreme and both stay at the
    // circle's 2.
    EXPECT_EQ(2.0, state->narrowestDiameter);
    EXPECT_EQ(2.0, state->widestDiameter);

    auto both = makeFreshState();
    // With both numerator and denominator zero, sqrt(0) / 0 and 0 / 0 give NaN instead of
    // infinity. No finite value arrives, so the extremes keep their reset values.
    accumulate(*both, {{}, {{0.0f, 0.0f}}, {{0.0f, 0.0f}}});
    EXPECT_TRUE(std::isnan(both->sumEcc));
    EXPECT_TRUE(std::isnan(both->sumLongShort));
    EXPECT_EQ(NARROWEST_RESET_VALUE, both->narrowestDiameter);
    EXPECT_EQ(0.0, both->widestDiameter);
}

// An empty file leaves every count at 0. Each mean and spread is 0 / 0 = NaN, and nothing moves
// the extremes.
TEST(Statistics, EmptyTotalsGiveNaNAndKeepTheExtremes) {
    auto state = makeFreshState();
    MessageRecorder recorder;
    accumulate(*state, {});
    const double results[] = {state->meanDiameter, state->sdDiameter, state->seDiameter,
                              state->meanFourthDiameter, state->sdFourthDiameter,
                              state->seFourthDiameter, state->meanCircle, state->sdCircle};
    for (double result : results) EXPECT_TRUE(std::isnan(result)) << result;
    EXPECT_EQ(NARROWEST_RESET_VALUE, state->narrowestDiameter);
    EXPECT_EQ(0.0, state->widestDiameter);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST(Statistics, ExtremesChangeOnlyOnStrictlySmallerOrLarger) {
    auto state = makeFreshState();
    accumulate(*state, {{3.0f, 5.0f}, {}, {}});
    // Equal values keep the extremes.
    accumulate(*state, {{5.0f, 3.0f}, {}, {}});
    EXPECT_EQ(3.0, state->narrowestDiameter);
    EXPECT_EQ(5.0, state->widestDiameter);
    // -0 equals +0: the widest after a reset stays +0.
    auto zero = makeFreshState();
    accumulate(*zero, {{-0.0f}, {}, {}});
    // bitsOf compares bit patterns, which tells -0 from +0. The widest starts at +0, and -0 > +0
    // is false, so it stays +0. The narrowest takes -0 because -0 is below the reset value.
    EXPECT_EQ(bitsOf(0.0), bitsOf(zero->widestDiameter)) << "-0 is not greater than +0";
    EXPECT_EQ(bitsOf(-0.0), bitsOf(zero->narrowestDiameter));
}

// The documented order of operations, written out once more over random files: any
// reordering of a product or a sum shows in the last bit of some result.
TEST(Statistics, OrderOfOperationsHoldsToTheBit) {
    // A fixed seed makes the random files the same on every run. Sizes between 1e-5 and 2e-4 are
    // small enough that rounding shows in the last bits.
    std::mt19937 random(99);
    std::uniform_real_distribution<float> size(1e-5f, 2e-4f);
    auto state = makeFreshState();
    double sumD = 0, sumD2 = 0, sumD4 = 0, sumEcc = 0, sumEcc2 = 0, sumLS = 0, sumLS2 = 0;
    int32_t n = 0;
    for (int file = 0; file < 3; ++file) {
        FileShapes shapes;
        for (int i = 0; i < 300; ++i) {
            const float a = size(random);
            const float b = size(random);
            shapes.circles.push_back(a);
            // Ordering the pair as (larger, smaller) keeps major² - minor² from going negative, so
            // each eccentricity is real.
            shapes.ellipses.push_back({std::max(a, b), std::min(a, b)});
            shapes.rects.push_back({a, b});
        }
        accumulate(*state, shapes);
        // fileCircularized holds one value per element of the file: 900 here, from 300 of each
        // kind.
        for (int i = 0; i < state->fileElements; ++i) {
            const double d = state->fileCircularized[i];
            sumD += d;
            sumD2 += d * d;
            // The fourth power is formed as three products in this order. The single-value loop at
            // the end checks that order on its own.
            sumD4 += ((d * d) * d) * d;
        }
        for (const auto& [a, b] : shapes.ellipses) {
            const double e = std::sqrt(double{a} * double{a} - double{b} * double{b}) / double{b};
            sumEcc += e;
            sumEcc2 += e * e;
        }
        for (const auto& [r, t] : shapes.rects) {
            const double l = std::max<double>(r, t);
            const double sh = std::min<double>(r, t);
            sumLS += l / sh;
            sumLS2 += (l * l) / (sh * sh);
        }
        n += state->fileElements;
    }
    const double count = n;
    // sd = sqrt((sumD2 - sumD² / n) / (n - 1)). The mean of fourth powers is the fourth root of
    // sumD4 over the fourth root of n, each taken as two square roots.
    const double sd = std::sqrt((sumD2 - (sumD * sumD) / count) / static_cast<double>(n - 1));
    const double m = std::sqrt(std::sqrt(sumD4)) / std::sqrt(std::sqrt(count));
    // se4 = sqrt((sumD2 - 2m·sumD + n·m·m) / ((n - 1)·n)). The sd of the fourth-power mean is
    // sqrt(n) times it.
    const double se4 = std::sqrt(((sumD2 - (2.0 * m) * sumD) + (count * m) * m) /
                                 (static_cast<double>(n - 1) * count));
    // The rectangle count equals the ellipse count here (300 per file), so the same count serves
    // the long / short spread as well.
    const int32_t ne = state->totalEllipses;
    const double sdEcc = std::sqrt((sumEcc2 - (sumEcc * sumEcc) / ne) / static_cast<double>(ne - 1));
    const double sdLS = std::sqrt((sumLS2 - (sumLS * sumLS) / ne) / static_cast<double>(ne - 1));
    const struct {
        const char* name;
        double expected, actual;
    } cases[] = {
        {"sumD4", sumD4, state->sumD4},
        {"meanDiameter", sumD / count, state->meanDiameter},
        {"sdDiameter", sd, state->sdDiameter},
        {"seDiameter", sd / std::sqrt(count), state->seDiameter},
        {"meanFourthDiameter", m, state->meanFourthDiameter},
        {"seFourthDiameter", se4, state->seFourthDiameter},
        {"sdFourthDiameter", std::sqrt(count) * se4, state->sdFourthDiameter},
        {"sdEccentricity", sdEcc, state->sdEccentricity},
        {"sdLongShort", sdLS, state->sdLongShort},
    };
    // The check is to the bit, so a different grouping of any sum or product fails it.
    for (const auto& c : cases) EXPECT_EQ(bitsOf(c.expected), bitsOf(c.actual)) << c.name;

    // In a long sum a last-bit difference of one term is absorbed: one value at a time
    // shows the order of the three products of the fourth power.
    for (int i = 0; i < 200; ++i) {
        // resetAnalysis empties the totals, so sumD4 holds a single term. A last-bit difference in
        // that term then cannot vanish into a long sum.
        resetAnalysis(*state);
        const float value = size(random);
        accumulate(*state, {{value}, {}, {}});
        const double d = value;
        ASSERT_EQ(bitsOf(((d * d) * d) * d), bitsOf(state->sumD4)) << value;
    }
}

// The 29 files bring the total to 29000, below capacity. Each value equals its running index in
// load order, so saveClipList[i] == i checks both order and content.
TEST(Statistics, SaveClipListFollowsLoadOrderUntilItsCapacity) {
    auto state = makeFreshState();
    MessageRecorder recorder;
    int owner = 0;
    // 29 files of a thousand circles each: values 1 ... 1000 plus the file's thousands.
    FileShapes file;
    for (int file_index = 0; file_index < 29; ++file_index) {
        file.circles.clear();
        for (int i = 0; i < 1000; ++i) file.circles.push_back(static_cast<float>(file_index * 1000 + i));
        accumulate(*state, file, &owner);
    }
    ASSERT_TRUE(recorder.messages().empty());
    ASSERT_EQ(29000, state->totalElements);
    for (int i = 0; i < 29000; ++i) ASSERT_EQ(static_cast<float>(i), state->saveClipList[i]) << i;

    // The file that brings the total to exactly 30000 is not appended, and says so once.
    const auto before = std::make_unique<AnalysisState>(*state);
    for (float& value : file.circles) value = -1.0f;
    accumulate(*state, file, &owner);
    ASSERT_EQ(1u, recorder.messages().size());
    EXPECT_EQ("Too many cells for SaveClip", recorder.messages()[0].text);
    EXPECT_EQ(std::optional<std::string>("Note"), recorder.messages()[0].caption);
    EXPECT_EQ(MessageIcon::information, recorder.messages()[0].icon);
    EXPECT_EQ(&owner, recorder.messages()[0].owner);
    EXPECT_EQ(0, std::memcmp(before->saveClipList, state->saveClipList, sizeof state->saveClipList));
    EXPECT_EQ(30000, state->totalElements);
    // The refused file still enters the statistics: its -1 becomes the narrowest.
    EXPECT_EQ(-1.0, state->narrowestDiameter) << "the statistics still take the file";

    // Every later file with a shape says it again; a file without shapes says nothing.
    accumulate(*state, {{}, {}, {{1.0f, 1.0f}}}, &owner);
    EXPECT_EQ(2u, recorder.messages().size());
    accumulate(*state, {}, &owner);
    EXPECT_EQ(2u, recorder.messages().size());
    EXPECT_EQ(0, std::memcmp(before->saveClipList, state->saveClipList, sizeof state->saveClipList));
}

// 29 files of 1000 ones and one file of 999 twos total 29999, one below the 30000 that is refused.
// That file is appended whole: its last value is at index 29998, and the last one from the ones is
// at 28999.
TEST(Statistics, SaveClipListTakesAFileThatEndsJustBelowCapacity) {
    auto state = makeFreshState();
    MessageRecorder recorder;
    FileShapes file;
    file.circles.assign(1000, 1.0f);
    for (int i = 0; i < 29; ++i) accumulate(*state, file);
    file.circles.assign(999, 2.0f);
    accumulate(*state, file);
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_EQ(29999, state->totalElements);
    EXPECT_EQ(2.0f, state->saveClipList[29998]);
    EXPECT_EQ(1.0f, state->saveClipList[28999]);
}

// Every result of the record is drawn anew by each load, whichever kinds the file holds:
// a result left out of the recomputation would keep the previous load's value.
TEST(Statistics, EveryResultIsRecomputedByEachLoad) {
    const FileShapes files[] = {
        {{2.0f, 4.0f}, {{3.0f, 1.0f}, {5.0f, 4.0f}}, {{1.0f, 2.0f}, {6.0f, 3.0f}}},
        {{}, {}, {}},
    };
    for (const FileShapes& file : files) {
        // The circle count (2 or 0) tells the two files apart in a failure.
        SCOPED_TRACE(file.circles.size());
        auto state = makeFreshState();
        // The range runs from the first result to the end of the last one. The loop below reads it
        // as consecutive doubles, one per result.
        constexpr std::size_t first = offsetof(AnalysisState, meanDiameter);
        constexpr std::size_t end = offsetof(AnalysisState, sdLongShort) + sizeof(double);
        auto* bytes = reinterpret_cast<unsigned char*>(state.get());
        // Every result is filled with the byte 0x5a beforehand. A result that the load leaves
        // alone keeps that pattern and fails the check.
        std::memset(bytes + first, 0x5a, end - first);
        accumulate(*state, file);
        for (std::size_t at = first; at < end; at += sizeof(double)) {
            double result = 0.0;
            // memcpy reads the bytes as a double without going through a typed pointer to the
            // record.
            std::memcpy(&result, bytes + at, sizeof result);
            double untouched = 0.0;
            std::memset(&untouched, 0x5a, sizeof untouched);
            EXPECT_NE(bitsOf(untouched), bitsOf(result)) << "result at byte " << at;
        }
    }
}

// What a repaint under the clipboard note shows: the results as they stand while it is up.
struct ResultsUnderTheNote {
    // The state that the callback reads, and the four results copied at the moment the note is
    // shown.
    const AnalysisState* state;
    double meanCircle;
    double meanDiameter;
    double sdDiameter;
    double seFourthDiameter;
};

// Installed as the message callback. The owner given to accumulate is this record, so the callback
// can snapshot the state while the note is up. The text, caption and icon are ignored.
void keepResultsUnderTheNote(MessageOwner owner, const char*, const char*, MessageIcon) {
    auto* seen = static_cast<ResultsUnderTheNote*>(owner);
    seen->meanCircle = seen->state->meanCircle;
    seen->meanDiameter = seen->state->meanDiameter;
    seen->sdDiameter = seen->state->sdDiameter;
    seen->seFourthDiameter = seen->state->seFourthDiameter;
}

// The shapes' own results are drawn before the clipboard list, the circularized values'
// after it: under the note the page shows the new circle results beside the circularized
// results of before the load.
TEST(Statistics, CircularizedResultsFollowTheClipboardNote) {
    auto state = makeFreshState();
    FileShapes file;
    // Values 1 to 7 repeating; 29 loads reach 29000, so the thirtieth brings the total to 30000
    // and raises the note.
    for (int i = 0; i < 1000; ++i) file.circles.push_back(static_cast<float>(1 + i % 7));
    for (int loads = 0; loads < 29; ++loads) accumulate(*state, file);
    const auto before = std::make_unique<AnalysisState>(*state);
    // Tripling the values makes the new circle mean and the new circularized results differ from
    // the old ones in every bit checked.
    for (float& value : file.circles) value *= 3.0f;
    ResultsUnderTheNote seen{state.get(), 0.0, 0.0, 0.0, 0.0};
    setShowMessage(keepResultsUnderTheNote);
    accumulate(*state, file, &seen);
    // Cleared right after this one load, since the callback dereferences `seen`, which lives only
    // in this test.
    setShowMessage(nullptr);
    EXPECT_EQ(bitsOf(state->meanCircle), bitsOf(seen.meanCircle));
    EXPECT_NE(bitsOf(before->meanCircle), bitsOf(seen.meanCircle));
    // While the note is up, the circularized results still hold their values from before this
    // load. Only after it are they redrawn, as the last check shows.
    EXPECT_EQ(bitsOf(before->meanDiameter), bitsOf(seen.meanDiameter));
    EXPECT_EQ(bitsOf(before->sdDiameter), bitsOf(seen.sdDiameter));
    EXPECT_EQ(bitsOf(before->seFourthDiameter), bitsOf(seen.seFourthDiameter));
    EXPECT_NE(bitsOf(before->meanDiameter), bitsOf(state->meanDiameter));
}

}  // namespace
