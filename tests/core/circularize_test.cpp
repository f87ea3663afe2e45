// Circularized values: the worked values, the example file, the edge cases, and proof
// that the rectangle series with its shortcuts stores the same bits as the formulas
// evaluated term by term.
#include "core/circularize.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

enum class Shape { circle, ellipse, rectangle };

// One shape in a state of its own: the values as the reader stores them.
struct OneShape {
    Shape shape;
    float first;   // diameter, major axis or radial side
    float second;  // minor axis or tangential side
    float scale;
};

// Writes the values into slot 0 of all five arrays, whatever the shape. Only the kind whose count
// is set to 1 is meant to be read. EmptySectionsWriteNothing checks that sections with a count of
// 0 are neither scaled nor written out.
void storeShape(AnalysisState& state, const OneShape& s) {
    state.scaleFactor = s.scale;
    state.fileCircles = s.shape == Shape::circle ? 1 : 0;
    state.fileEllipses = s.shape == Shape::ellipse ? 1 : 0;
    state.fileRects = s.shape == Shape::rectangle ? 1 : 0;
    state.circleDiameter[0] = s.first;
    state.ellipseMajor[0] = s.first;
    state.ellipseMinor[0] = s.second;
    state.rectRadial[0] = s.first;
    state.rectTangential[0] = s.second;
}

// A fresh state for each call keeps the values and counts of an earlier shape out of the result.
// With one shape in the file, its value lands in slot 0 of fileCircularized.
float circularized(const OneShape& s) {
    auto state = makeFreshState();
    storeShape(*state, s);
    circularizeFile(*state);
    return state->fileCircularized[0];
}

// One shape and the text eightDigits must print for it. Comparing printed text keeps a mismatch
// readable in the failure message.
struct WorkedValue {
    OneShape shape;  // ellipse pairs as the reader leaves them: major first
    const char* expected;
};

// Ellipse 20 by 10 traced through referenceEllipse: r = 2, n = 2 * 400 * 100 * 2 = 160000, q =
// 160000 / 5 = 32000, and the fourth root of 32000 is 13.374806. Rectangles give the same value
// with their sides swapped at 20 by 10, but not at 100 by 1 or 1000 by 1, so the order of the
// sides matters there.
TEST(Circularize, WorkedValues) {
    const WorkedValue cases[] = {
        {{Shape::circle, 10, 0, 1}, "1.0000000e+01"},
        {{Shape::circle, 10, 0, 0.5f}, "5.0000000e+00"},
        {{Shape::ellipse, 20, 10, 1}, "1.3374806e+01"},
        {{Shape::ellipse, 10, 10, 1}, "1.0000000e+01"},
        {{Shape::ellipse, 3, 1, 1}, "1.5243982e+00"},
        {{Shape::ellipse, 20, 10, 0.5f}, "6.6874032e+00"},
        {{Shape::rectangle, 20, 10, 1}, "1.4691474e+01"},
        {{Shape::rectangle, 10, 20, 1}, "1.4691474e+01"},
        {{Shape::rectangle, 10, 10, 1}, "1.0939025e+01"},
        {{Shape::rectangle, 20, 10, 0.5f}, "7.3457370e+00"},
        {{Shape::rectangle, 100, 1, 1}, "4.2900724e+00"},
        {{Shape::rectangle, 1, 100, 1}, "4.2858133e+00"},
        {{Shape::rectangle, 1000, 1, 1}, "8.6118040e+00"},
        {{Shape::rectangle, 1, 1000, 1}, "7.6322269e+00"},
    };
    for (const WorkedValue& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.expected, eightDigits(circularized(c.shape)));
    }
    // With a = b = 10 the ratio is 1, n = 20000 and q = 10000. Both square roots are exact, so the
    // float result is exactly 10.
    EXPECT_EQ(10.0f, circularized({Shape::ellipse, 10, 10, 1})) << "equal axes give the axis exactly";
}

// The double-precision stages of the rectangle 20 by 10. The fourth root of 46586.651255 is
// 14.691474, the float the worked values expect for that rectangle.
TEST(Circularize, RectangleSeriesWorkedExample) {
    // Radial side 20, tangential 10: R = 10, T = 5.
    char text[64];
    std::snprintf(text, sizeof text, "%.11g", rectangleSeries(10.0, 5.0));
    EXPECT_STREQ("0.66024442934", text);
    std::snprintf(text, sizeof text, "%.11g", rectangleFourthPower(10.0, 5.0));
    EXPECT_STREQ("46586.651255", text);
    // tanh of the first term's argument, k pi T / (2R) with k = 1, which is 5 pi / 20.
    std::snprintf(text, sizeof text, "%.8g", std::tanh(3.1415926536 * 5.0 / 20.0));
    EXPECT_STREQ("0.6557942", text);
}

// The example's shapes fill fileCircularized in the order circles, ellipse, rectangle. Slots 0 and
// 1 hold the two diameters, slot 2 the ellipse and slot 3 the rectangle, all multiplied by the
// factor 1e-6.
TEST(Circularize, ExampleFileScalesInPlaceAndFillsInShapeOrder) {
    auto state = makeFreshState();
    MessageRecorder recorder;
    loadFile(*state, examplePath("transect-a.dat"));
    ASSERT_EQ(1, state->dataValid);
    ASSERT_EQ(4, state->fileElements);
    const char* expected[] = {"3.1500000e-05", "2.8000000e-05", "3.0791085e-05", "2.6301725e-05"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[i], eightDigits(state->fileCircularized[i])) << i;
    // The stored diameter is overwritten by its scaled value: a product of doubles rounded once to
    // float. referenceRectangle and referenceEllipse scale the same way, so their bits can match.
    EXPECT_EQ(static_cast<float>(31.5 * static_cast<double>(0.000001f)), state->circleDiameter[0]);
    EXPECT_EQ(static_cast<float>(28.0 * static_cast<double>(0.000001f)), state->circleDiameter[1]);
    // A circle's circularized value is its scaled diameter itself.
    EXPECT_EQ(state->circleDiameter[0], state->fileCircularized[0]);
    EXPECT_EQ(static_cast<float>(40.0 * static_cast<double>(0.000001f)), state->ellipseMajor[0]);
    EXPECT_EQ(static_cast<float>(20.0 * static_cast<double>(0.000001f)), state->rectTangential[0]);
}

// The ellipse and rectangle arrays hold 5 while their counts are 0, and every slot of
// fileCircularized starts as -7. Any write or scaling outside the two circles therefore shows up.
TEST(Circularize, EmptySectionsWriteNothing) {
    auto state = makeFreshState();
    for (float& value : state->fileCircularized) value = -7.0f;
    state->scaleFactor = 2.0f;
    state->fileCircles = 2;
    state->circleDiameter[0] = 1.0f;
    state->circleDiameter[1] = 3.0f;
    state->ellipseMajor[0] = 5.0f;
    state->rectRadial[0] = 5.0f;
    circularizeFile(*state);
    // 1 times the factor 2 gives 2, and 3 gives 6. Every slot from 2 on must keep the -7.
    EXPECT_EQ(2.0f, state->fileCircularized[0]);
    EXPECT_EQ(6.0f, state->fileCircularized[1]);
    for (int i = 2; i < MAX_SHAPES_PER_FILE; ++i) ASSERT_EQ(-7.0f, state->fileCircularized[i]) << i;
    EXPECT_EQ(5.0f, state->ellipseMajor[0]) << "an empty section is not scaled";
    EXPECT_EQ(5.0f, state->rectRadial[0]);
}

// A negative factor gives an ellipse or rectangle the same bits as the positive factor. Both
// scaled values change sign, and the formulas use them only in ratios, in even powers, or in
// products with an even count of negative factors. A zero minor axis makes a / b infinite and its
// product with b NaN. A zero factor makes both values 0 and their ratio 0 / 0.
TEST(Circularize, SignsAndZerosFollowIeeeArithmetic) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        OneShape shape;
        float expected;  // NaN: any NaN
    } cases[] = {
        {"negative factor makes a circle negative", {Shape::circle, 10, 0, -0.5f}, -5.0f},
        {"circle under a zero factor", {Shape::circle, 10, 0, 0.0f}, 0.0f},
        {"ellipse under a negative factor", {Shape::ellipse, 20, 10, -0.5f},
         circularized({Shape::ellipse, 20, 10, 0.5f})},
        {"rectangle under a negative factor", {Shape::rectangle, 20, 10, -0.5f},
         circularized({Shape::rectangle, 20, 10, 0.5f})},
        {"ellipse with a zero minor axis", {Shape::ellipse, 5, 0, 1}, nan},
        {"ellipse under a zero factor", {Shape::ellipse, 20, 10, 0}, nan},
        {"rectangle under a zero factor", {Shape::rectangle, 20, 10, 0}, nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float value = circularized(c.shape);
        // NaN cases only need some NaN. Every other case compares bits, so a -0.0 where +0.0 is
        // expected fails.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(value)) << value;
        } else {
            EXPECT_EQ(bitsOf(c.expected), bitsOf(value)) << value;
        }
    }
}

::testing::AssertionResult sameDouble(double expected, double actual) {
    // Compares bit patterns, so the two zeros count as different and no rounding tolerance is
    // allowed.
    if (bitsOf(expected) == bitsOf(actual) || (std::isnan(expected) && std::isnan(actual)))
        return ::testing::AssertionSuccess();
    // Prints both bit patterns as well, since two doubles that print alike may differ in their
    // last bits.
    return ::testing::AssertionFailure() << "expected " << expected << " (bits " << bitsOf(expected)
                                         << "), got " << actual << " (bits " << bitsOf(actual) << ")";
}

// Equal bits, or both NaN: the language leaves the sign and payload of a NaN to the
// compiler's choice of operand order, so only "not a number" is a fixed result.
::testing::AssertionResult sameFloat(float expected, float actual) {
    if (bitsOf(expected) == bitsOf(actual) || (std::isnan(expected) && std::isnan(actual)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << " (bits " << bitsOf(expected)
                                         << "), got " << actual << " (bits " << bitsOf(actual) << ")";
}

// The formulas evaluated term by term, as written, with nothing precomputed.
double referenceSeries(double r, double h) {
    double sum = 0;
    // The 32 odd terms k = 1, 3, ..., 63, added in increasing order of k. No term is skipped,
    // whatever its argument.
    for (int k = 1; k < 64; k += 2) {
        // The argument is formed in this order: k pi T first, then divided by 2R. Another grouping
        // may round differently, and the bit identity with rectangleSeries depends on the same
        // order.
        const double x = (k * 3.1415926536 * h) / (2.0 * r);
        // tanh is called even where it returns exactly 1.0, the range the series under test skips
        // from TANH_SATURATED on.
        sum = sum + std::tanh(x) / std::pow(k, 5.0);
    }
    return sum;
}

double referenceFourthPower(double r, double h) {
    // f = 1 - 192 R / (pi^5 T) times the series. For R = 10 and T = 5 the series is 0.66024442934.
    const double f = 1.0 - ((192.0 * r) / (std::pow(3.1415926536, 5.0) * h)) * referenceSeries(r, h);
    return 512.0 * h * r * r * r / 9.4247779608 * f;
}

float referenceRectangle(float radial, float tangential, float scale) {
    // The side is scaled as a product of doubles rounded to float. These are the bits
    // circularizeFile leaves in rectRadial and rectTangential, which the bit-identity test halves
    // for its double checks.
    const float s = static_cast<float>(static_cast<double>(radial) * static_cast<double>(scale));
    const float t = static_cast<float>(static_cast<double>(tangential) * static_cast<double>(scale));
    // The formulas take half-sides: R and T are half the scaled radial and tangential sides.
    const double p = referenceFourthPower(static_cast<double>(s) / 2.0, static_cast<double>(t) / 2.0);
    // Two square roots give the fourth root of the double value, rounded to float only at the end.
    return static_cast<float>(std::sqrt(std::sqrt(p)));
}

float referenceEllipse(float major, float minor, float scale) {
    // a and b are doubles that hold float-rounded scaled axes. The next line rounds their ratio to
    // float again before it is used.
    const double a = static_cast<float>(static_cast<double>(major) * static_cast<double>(scale));
    const double b = static_cast<float>(static_cast<double>(minor) * static_cast<double>(scale));
    const double r = static_cast<float>(a / b);
    // For 20 by 10: n = 2 * 400 * 100 * 2 = 160000, and q = 160000 / (4 + 1) = 32000.
    const double n = 2.0 * a * a * b * b * r;
    const double q = n / (r * r + 1.0);
    return static_cast<float>(std::sqrt(std::sqrt(q)));
}

// Two sides or two axes and a scale factor, fed to either the rectangle or the ellipse section.
struct Pair {
    float first;
    float second;
    float scale;
};

// Sides whose term k argument, (k pi T) / (2R) with R and T the half-sides, lands on the
// first saturated double or a double after it; found by a search over float pairs.
struct ThresholdRectangle {
    // The odd term index whose argument lands on or just above TANH_SATURATED.
    int k;
    float radial;
    float tangential;
    int doublesAbove;  // how far the argument lies above TANH_SATURATED
};

// ThresholdRectanglesLandWhereTheyAreSaid checks these. Two sit exactly on the threshold and one
// sits a double above it.
const ThresholdRectangle THRESHOLD_RECTANGLES[] = {
    {19, 8.87298012f, 5.66701269f, 0},
    {33, 8.87298012f, 3.26282549f, 0},
    {59, 10.2392769f, 2.10598636f, 1},
};

// Rectangles chosen to hit every branch of the series: realistic vessels, wild aspect
// ratios both ways, sides where a term's argument sits within a few ulps of the point
// where tanh becomes exactly 1.0, zero, negative, subnormal, huge, infinite and NaN.
std::vector<Pair> adversarialPairs() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float tiny = std::numeric_limits<float>::denorm_min();
    constexpr float huge = std::numeric_limits<float>::max();
    // Both zeros, the smallest subnormal, the largest float, both infinities and NaN. Each is
    // paired with every special and every scale: 18 by 18 by 8 gives 2592 pairs.
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-6f, 2.5e-5f, 3.0f, 1e30f, -1e30f,
                              tiny, -tiny, huge, -huge, inf, -inf, nan, 1e-38f, 7e-45f};
    // 3e-39 lies below the smallest normal float, so this scale is subnormal.
    const float scales[] = {1.0f, 0.000001f, 0.5f, -1.0f, 0.0f, -0.0f, 1e-30f, 3e-39f};
    std::vector<Pair> pairs;
    for (float a : specials) {
        for (float b : specials) {
            for (float scale : scales) pairs.push_back({a, b, scale});
        }
    }
    // Radial side 2 (R = 1): x = k pi T / 2 reaches 22 at T = 44 / (k pi), t = 2T.
    for (int k = 1; k < 64; k += 2) {
        for (double target : {22.0, -22.0, TANH_SATURATED, -TANH_SATURATED}) {
            // t = 4 target / (k pi), since with R = 1 and T = t / 2 the argument is k pi t / 4.
            // The float rounding of t lands near the target, not on it.
            float t = static_cast<float>(2.0 * target * 2.0 / (k * 3.1415926536));
            // Eight floats down, then sixteen steps up, covers the floats from eight below to
            // seven above the rounded estimate.
            for (int step = 0; step < 8; ++step) t = std::nextafter(t, -inf);
            for (int step = 0; step < 16; ++step) {
                pairs.push_back({2.0f, t, 1.0f});
                // Negating both sides keeps the argument's sign, so the same terms are reached
                // through negative sides.
                pairs.push_back({-2.0f, -t, 1.0f});
                t = std::nextafter(t, inf);
            }
        }
    }
    // Each threshold rectangle is added as found, then with its tangential side negated to reach
    // -TANH_SATURATED, then scaled up by 1024 under a factor of 1/1024. Powers of two scale
    // exactly, so the last pair reaches the same sides through the scaling step.
    for (const ThresholdRectangle& r : THRESHOLD_RECTANGLES) {
        pairs.push_back({r.radial, r.tangential, 1.0f});
        pairs.push_back({r.radial, -r.tangential, 1.0f});
        pairs.push_back({r.radial * 1024.0f, r.tangential * 1024.0f, 1.0f / 1024.0f});
    }
    // A fixed seed gives the same pairs on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> vessel(10.0f, 200.0f);
    std::uniform_real_distribution<float> aspect(0.3f, 3.0f);
    std::uniform_real_distribution<double> logRatio(-12.0, 12.0);
    // Each of the 20000 rounds adds a realistic vessel under the factor 1e-6 and two pairs with
    // aspect ratios from 1e-12 to 1e12, once each way round: 60000 random pairs in all.
    for (int i = 0; i < 20000; ++i) {
        const float side = vessel(random);
        pairs.push_back({side, side * aspect(random), 0.000001f});
        const float wild = static_cast<float>(std::pow(10.0, logRatio(random)));
        pairs.push_back({side, side * wild, 1.0f});
        pairs.push_back({side * wild, side, 0.5f});
    }
    return pairs;
}

TEST(Circularize, RectanglesAreBitIdenticalToTheTermByTermFormulas) {
    auto state = makeFreshState();
    for (const Pair& p : adversarialPairs()) {
        state->scaleFactor = p.scale;
        // The state is reused, so the counts are set again for each pair. Only the rectangle
        // section holds a shape.
        state->fileCircles = 0;
        state->fileEllipses = 0;
        state->fileRects = 1;
        state->rectRadial[0] = p.first;
        state->rectTangential[0] = p.second;
        circularizeFile(*state);
        ASSERT_TRUE(sameFloat(referenceRectangle(p.first, p.second, p.scale), state->fileCircularized[0]))
            << p.first << " x " << p.second << " scale " << p.scale;
        // The double-precision pieces too, which the float rounding could hide.
        const double halfRadial = static_cast<double>(state->rectRadial[0]) / 2.0;
        const double halfTangential = static_cast<double>(state->rectTangential[0]) / 2.0;
        ASSERT_TRUE(sameDouble(referenceSeries(halfRadial, halfTangential),
                               rectangleSeries(halfRadial, halfTangential)))
            << p.first << " x " << p.second << " scale " << p.scale;
        ASSERT_TRUE(sameDouble(referenceFourthPower(halfRadial, halfTangential),
                               rectangleFourthPower(halfRadial, halfTangential)));
    }
}

TEST(Circularize, TanhIsExactlyOneFromTheSaturationThresholdOn) {
    // The series skips tanh from TANH_SATURATED on; the library must agree there, and the
    // double before it must still give less than 1.0, or the threshold is not the first.
    const double before = std::nextafter(TANH_SATURATED, 0.0);
    EXPECT_EQ(1.0, std::tanh(TANH_SATURATED));
    EXPECT_EQ(-1.0, std::tanh(-TANH_SATURATED));
    // The double after the threshold must also give exactly 1.0.
    EXPECT_EQ(1.0, std::tanh(std::nextafter(TANH_SATURATED, 100.0)));
    EXPECT_LT(std::tanh(before), 1.0);
    EXPECT_GT(std::tanh(-before), -1.0);
}

TEST(Circularize, ThresholdRectanglesLandWhereTheyAreSaid) {
    for (const ThresholdRectangle& r : THRESHOLD_RECTANGLES) {
        SCOPED_TRACE(r.k);
        const double halfRadial = static_cast<double>(r.radial) / 2.0;
        const double halfTangential = static_cast<double>(r.tangential) / 2.0;
        double expected = TANH_SATURATED;
        for (int i = 0; i < r.doublesAbove; ++i) expected = std::nextafter(expected, 100.0);
        // The argument is formed as in referenceSeries, (k pi T) / (2R), so the landing is checked
        // on the exact expression the series uses.
        EXPECT_EQ(expected, (r.k * 3.1415926536 * halfTangential) / (2.0 * halfRadial));
    }
}

// Half-sides for which the argument of term k, (k pi T) / (2R), is exactly `target`: with
// R = 1/2 the divisor is 1, and T is walked double by double until the product lands.
// Zero when the products step over the target.
double halfTangentialLanding(int k, double target) {
    const double kPi = k * 3.1415926536;
    // A first estimate. Because the divisor is 1, the argument is just kPi times t.
    double t = target / kPi;
    for (int step = 0; step < 16; ++step) {
        const double x = (kPi * t) / (2.0 * 0.5);
        if (x == target) return t;
        // Steps t one double toward the target. If the products jump over the target from both
        // sides, the sixteen steps run out and zero is returned.
        t = std::nextafter(t, x < target ? 2.0 * t : 0.5 * t);
    }
    return 0.0;
}

// Seven targets, from three doubles below the threshold to three above, for each of the 32 terms
// and both signs, give at most 448 landings.
TEST(Circularize, SeriesTermsOnEitherSideOfTheSaturationThreshold) {
    int landed = 0;
    for (int k = 1; k < 64; k += 2) {
        for (int offset = -3; offset <= 3; ++offset) {
            double target = TANH_SATURATED;
            for (int i = 0; i < std::abs(offset); ++i) target = std::nextafter(target, offset < 0 ? 0.0 : 100.0);
            for (double sign : {1.0, -1.0}) {
                const double halfTangential = sign * halfTangentialLanding(k, target);
                // A target that no half-side lands on exactly is skipped.
                if (halfTangential == 0.0) continue;
                ++landed;
                SCOPED_TRACE("k " + std::to_string(k) + ", " + std::to_string(offset) + " doubles from the threshold");
                EXPECT_TRUE(sameDouble(referenceSeries(0.5, halfTangential), rectangleSeries(0.5, halfTangential)));
                EXPECT_TRUE(sameDouble(referenceFourthPower(0.5, halfTangential),
                                       rectangleFourthPower(0.5, halfTangential)));
            }
        }
    }
    // At least 200 must land, so the test cannot pass by skipping them all.
    EXPECT_GE(landed, 200) << "too few arguments landed where they were aimed";
}

// All MAX_SHAPES_PER_KIND rectangles are in one file, so every slot of the arrays and of
// fileCircularized is computed in a single call, not only slot 0.
TEST(Circularize, WholeFilesOfRectanglesMatchTheFormulas) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> vessel(10.0f, 200.0f);
    std::uniform_real_distribution<float> aspect(0.3f, 3.0f);
    auto state = makeFreshState();
    state->scaleFactor = 0.000001f;
    state->fileRects = MAX_SHAPES_PER_KIND;
    std::vector<Pair> written;
    for (int i = 0; i < MAX_SHAPES_PER_KIND; ++i) {
        const float side = vessel(random);
        written.push_back({side, side * aspect(random), state->scaleFactor});
        state->rectRadial[i] = written.back().first;
        state->rectTangential[i] = written.back().second;
    }
    circularizeFile(*state);
    for (int i = 0; i < MAX_SHAPES_PER_KIND; ++i) {
        const Pair& p = written[static_cast<std::size_t>(i)];
        ASSERT_TRUE(sameFloat(referenceRectangle(p.first, p.second, p.scale), state->fileCircularized[i])) << i;
    }
}

// The same adversarial pairs, used as major and minor axes and compared with referenceEllipse bit
// for bit, or as any NaN.
TEST(Circularize, EllipsesMatchTheFormulas) {
    const std::vector<Pair> pairs = adversarialPairs();
    auto state = makeFreshState();
    for (const Pair& p : pairs) {
        state->scaleFactor = p.scale;
        state->fileCircles = 0;
        state->fileEllipses = 1;
        state->fileRects = 0;
        state->ellipseMajor[0] = p.first;
        state->ellipseMinor[0] = p.second;
        circularizeFile(*state);
        ASSERT_TRUE(sameFloat(referenceEllipse(p.first, p.second, p.scale), state->fileCircularized[0]))
            << p.first << " x " << p.second << " scale " << p.scale;
    }
}

// The counts are above the capacity, negative, and four times the capacity. saveClipList keeps its
// 42 only if circularizeFile writes no further than the arrays, whatever the counts.
TEST(Circularize, CountsOutsideTheArraysNeverLeaveThem) {
    auto state = makeFreshState();
    state->scaleFactor = 1.0f;
    state->fileCircles = MAX_SHAPES_PER_KIND + 5;
    state->fileEllipses = -3;
    state->fileRects = MAX_SHAPES_PER_KIND * 4;
    state->saveClipList[0] = 42.0f;  // the field after the arrays is never reached
    circularizeFile(*state);
    EXPECT_EQ(42.0f, state->saveClipList[0]);
}

}  // namespace
