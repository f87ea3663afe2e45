// The hydraulic summaries, the diameter classes and the per-conduit rows, on files loaded
// through the whole load path as the report loads them.
#include "hydraulics/hydraulic_sums.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hydraulics/conduit_rows.h"
#include "hydraulics/diameter_classes.h"
#include "tests/support/test_support.h"

namespace {

// The record and the sums beside it, loaded file after file.
struct Loaded {
    std::unique_ptr<AnalysisState> state = makeFreshState();
    std::unique_ptr<HydraulicSums> sums = std::make_unique<HydraulicSums>();
    TempFolder folder;

    explicit Loaded(double classWidth) { resetHydraulicSums(*sums, classWidth); }

    void load(const std::string& contents) {
        loadFile(*state, folder.write("f.dat", contents));
        ASSERT_EQ(state->dataValid, 1);
        addFileToHydraulicSums(*sums, *state);
    }

    std::vector<ClassRow> rows() const {
        std::vector<ClassRow> all;
        forEachClassRow(sums->classes, [&](const ClassRow& row) { all.push_back(row); });
        return all;
    }
};

float micrometresAsStored(float micrometres) {
    return static_cast<float>(static_cast<double>(micrometres) * static_cast<double>(1e-6f));
}

// A value is classed by the bound it was written for, though its 32-bit scaled value may
// lie a few parts in 10^8 below it; only a millionth below counts as below.
TEST(DiameterClasses, ClassOfAValueAtBoundsNaNAndBeyond) {
    const float twenty = micrometresAsStored(20.0f);
    ASSERT_LT(static_cast<double>(twenty) / 1e-6, 20.0);  // stored just below 20 um
    const struct {
        const char* name;
        float diameter;
        double width;
        int32_t index;
    } cases[] = {
        {"20 um as stored", twenty, 10.0, 2},
        {"30 um as stored", micrometresAsStored(30.0f), 10.0, 3},
        {"19.99 um", micrometresAsStored(19.99f), 10.0, 1},
        {"a millionth and a half below 20 um", static_cast<float>(20e-6 * (1 - 1.5e-6)), 10.0, 1},
        {"a tenth of a millionth below 20 um", static_cast<float>(20e-6 * (1 - 1e-7)), 10.0, 2},
        {"just above 0", 1e-12f, 10.0, 0},
        {"2.5 um classes", micrometresAsStored(7.5f), 2.5, 3},
        {"zero", 0.0f, 10.0, -1},
        {"negative", -20e-6f, 10.0, -1},
        {"NaN", std::nanf(""), 10.0, -1},
        {"infinity", INFINITY, 10.0, -1},
        {"the last counted class", micrometresAsStored(99995.0f), 10.0, MAX_DIAMETER_CLASSES - 1},
        {"the open class", 0.1f, 10.0, MAX_DIAMETER_CLASSES},
        {"the largest float", 3.4e38f, 1e-300, MAX_DIAMETER_CLASSES},  // no integer overflow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(diameterClassIndex(c.diameter, c.width), c.index);
    }
}

// Every conduit lands in one row, the shares of each column add up to 100, the running
// share ends at exactly 100, and the values without a class have a row but no share of Kh.
TEST(DiameterClasses, RowsAccountForEveryConduit) {
    Loaded loaded(10.0);
    // 20, 30 and 0 um; -5 um; a rectangle of side 0; 0.2 m, beyond the counted classes.
    loaded.load("S\n0.000001\n4\n20\n30\n0\n-5\n0\n1\n0 10\n");
    loaded.load("S\n0.000001\n1\n200000\n0\n0\n");
    const std::vector<ClassRow> rows = loaded.rows();
    ASSERT_EQ(rows.size(), 6u);  // 0-10, 10-20, 20-30, 30-40, beyond, not finite or not positive
    EXPECT_EQ(rows[0].conduits, 0);
    EXPECT_EQ(rows[2].conduits, 1);
    EXPECT_EQ(rows[2].fromMicrometres, 20.0);
    EXPECT_EQ(rows[2].toMicrometres, 30.0);
    EXPECT_EQ(rows[3].conduits, 1);
    EXPECT_EQ(rows[4].kind, ClassRowKind::beyond);
    EXPECT_EQ(rows[4].fromMicrometres, 100000.0);
    EXPECT_TRUE(std::isinf(rows[4].toMicrometres));
    EXPECT_EQ(rows[4].conduits, 1);
    EXPECT_EQ(rows[5].kind, ClassRowKind::notFinitePositive);
    EXPECT_EQ(rows[5].conduits, 3);
    EXPECT_TRUE(std::isnan(rows[5].percentKh));
    EXPECT_TRUE(std::isnan(rows[5].fromMicrometres));
    EXPECT_DOUBLE_EQ(rows[5].percentConduits, 50.0);
    double conduits = 0.0;
    double kh = 0.0;
    for (const ClassRow& row : rows) {
        conduits += row.percentConduits;
        if (row.kind != ClassRowKind::notFinitePositive) kh += row.percentKh;
    }
    EXPECT_DOUBLE_EQ(conduits, 100.0);
    EXPECT_DOUBLE_EQ(kh, 100.0);
    EXPECT_EQ(rows[4].cumulativePercentKh, 100.0);
    EXPECT_EQ(loaded.state->totalElements, 6);
}

// A reset after a wide accumulation leaves nothing of it behind, though it clears only
// the classes that were used.
TEST(DiameterClasses, ResetForgetsEverythingCounted) {
    Loaded loaded(1.0);
    loaded.load("S\n0.000001\n3\n500\n-1\n200000\n0\n0\n");
    resetHydraulicSums(*loaded.sums, 10.0);
    loaded.load("S\n0.000001\n1\n15\n0\n0\n");
    const std::vector<ClassRow> rows = loaded.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].conduits, 1);
    EXPECT_EQ(rows[1].cumulativePercentKh, 100.0);
    EXPECT_EQ(rows[2].conduits, 0);
    EXPECT_EQ(loaded.sums->finitePositive, 1);
    EXPECT_EQ(loaded.sums->classes.widthMicrometres, 10.0);
}

TEST(DiameterClasses, NoConduitGivesTheOneRowWithoutShares) {
    Loaded loaded(10.0);
    loaded.load("Empty\n1\n0\n0\n0\n");
    const std::vector<ClassRow> rows = loaded.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].conduits, 0);
    EXPECT_TRUE(std::isnan(rows[0].percentConduits));  // 0 of 0: no number
}

// Where no diameter is finite and positive there is no Dh, Kh or Ks, never a number made
// of nothing; the density needs only a file and an area.
TEST(HydraulicSummary, NotAvailableWithoutAFinitePositiveDiameter) {
    const HydraulicSettings withArea{WATER_VISCOSITY_20C, WATER_DENSITY_20C, 1e-6, 1.0};
    const struct {
        const char* name;
        std::vector<std::string> files;
        bool valuesAvailable;
        double density;  // NaN: none
    } cases[] = {
        {"no file", {}, false, NAN},
        {"no conduit", {"S\n1\n0\n0\n0\n"}, false, 0.0},
        {"a zero and a negative circle", {"S\n1\n2\n0\n-3\n0\n0\n"}, false, 2.0},
        {"a negative scale factor", {"S\n-0.000001\n1\n30\n0\n0\n"}, false, 1.0},
        {"an infinite circle among finite ones", {"S\n0.000001\n2\n30\n1e39\n0\n0\n"}, false, 2.0},
        {"one good circle", {"S\n0.000001\n1\n30\n0\n0\n"}, true, 1.0},
        {"a good circle and a negative one", {"S\n0.000001\n2\n30\n-30\n0\n0\n"}, true, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded(0.0);
        for (const std::string& file : c.files) loaded.load(file);
        const HydraulicSummary summary = summarizeHydraulics(*loaded.state, *loaded.sums, withArea);
        EXPECT_EQ(std::isfinite(summary.hydraulicDiameter), c.valuesAvailable) << summary.hydraulicDiameter;
        EXPECT_EQ(std::isfinite(summary.conductivity), c.valuesAvailable) << summary.conductivity;
        EXPECT_EQ(std::isfinite(summary.areaSpecificConductivity), c.valuesAvailable);
        if (std::isnan(c.density)) {
            EXPECT_TRUE(std::isnan(summary.conduitDensity));
        } else {
            EXPECT_EQ(summary.conduitDensity, c.density);
        }
        const HydraulicSummary noArea = summarizeHydraulics(*loaded.state, *loaded.sums, WATER_AT_20C);
        EXPECT_TRUE(std::isnan(noArea.conduitDensity));
        EXPECT_TRUE(std::isnan(noArea.areaSpecificConductivity));
    }
}

// One circle of 30 um in water at 20 C: Dh is the circle itself, and Kh is Hagen-Poiseuille
// worked by hand: pi 998.2 (30e-6)^4 / (128 1.002e-3) per Pa, 1e6 times that per MPa.
TEST(HydraulicSummary, OneCircleByHand) {
    Loaded loaded(0.0);
    loaded.load("S\n0.000001\n1\n30\n0\n0\n");
    const double d = loaded.state->fileCircularized[0];
    ASSERT_NEAR(d, 30e-6, 30e-6 * 1e-7);
    const HydraulicSettings settings{WATER_VISCOSITY_20C, WATER_DENSITY_20C, 1e-8, 0.01};
    const HydraulicSummary summary = summarizeHydraulics(*loaded.state, *loaded.sums, settings);
    EXPECT_DOUBLE_EQ(summary.hydraulicDiameter, d);
    EXPECT_NEAR(summary.conductivity, 1.980500e-8, 1e-13);  // 3.141593 * 998.2 * 8.1e-19 / 0.128256 * 1e6
    EXPECT_NEAR(summary.areaSpecificConductivity, 1.980500, 1e-5);
    EXPECT_DOUBLE_EQ(summary.conduitDensity, 100.0);
}

// Conduits in file order, numbered within their kind, with the measurements as scaled.
TEST(ConduitRows, KindsNumbersAndMeasurementsInFileOrder) {
    Loaded loaded(0.0);
    loaded.load("S\n0.5\n2\n2\n4\n1\n2 6\n2\n8 2\n4 4\n");
    const struct {
        ConduitKind kind;
        const char* kindName;
        int32_t number;
        MeasurementColumn firstColumn;
        int32_t count;
        float first;
        float second;
    } expected[] = {
        {ConduitKind::circle, "circle", 1, MeasurementColumn::diameter, 1, 1.0f, 0.0f},
        {ConduitKind::circle, "circle", 2, MeasurementColumn::diameter, 1, 2.0f, 0.0f},
        {ConduitKind::ellipse, "ellipse", 1, MeasurementColumn::major, 2, 3.0f, 1.0f},  // swapped by the reader
        {ConduitKind::rectangle, "rectangle", 1, MeasurementColumn::radial, 2, 4.0f, 1.0f},
        {ConduitKind::rectangle, "rectangle", 2, MeasurementColumn::radial, 2, 2.0f, 2.0f},
    };
    ASSERT_EQ(loaded.state->fileElements, 5);
    for (int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const ConduitRow row = conduitRow(*loaded.state, i);
        EXPECT_EQ(row.kind, expected[i].kind);
        EXPECT_STREQ(conduitKindName(row.kind), expected[i].kindName);
        EXPECT_EQ(row.number, expected[i].number);
        EXPECT_EQ(row.firstColumn, expected[i].firstColumn);
        EXPECT_EQ(row.measurementCount, expected[i].count);
        EXPECT_EQ(row.measurement[0], expected[i].first);
        if (row.measurementCount == 2) {
            EXPECT_EQ(row.measurement[1], expected[i].second);
        }
        EXPECT_EQ(row.circularized, loaded.state->fileCircularized[i]);
    }
    EXPECT_STREQ(measurementColumnName(MeasurementColumn::tangential), "tangential");
}

}  // namespace
