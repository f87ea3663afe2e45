// The image area with its unit: each unit, each way of writing "squared", and each way
// of getting it wrong.
#include "hydraulics/area.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Area, ReadsEveryUnitExactlyWhereTheDecimalIs) {
    const struct {
        const char* text;
        double squareMetres;
        double squareMillimetres;
    } cases[] = {
        {"1.5mm2", 1.5e-6, 1.5},
        {"1500000um2", 1.5e-6, 1.5},  // divided by 10^6: exactly 1.5, where times 1e-6 is not
        {"1500000\xC2\xB5m2", 1.5e-6, 1.5},
        {"1500000\xCE\xBCm2", 1.5e-6, 1.5},
        {"1.5 mm\xC2\xB2", 1.5e-6, 1.5},
        {"0.015cm^2", 1.5e-6, 1.5},
        {"2e-6m2", 2e-6, 2.0},
        {"0.01mm2", 1e-8, 0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Area area{};
        ASSERT_EQ(parseArea(c.text, area), AreaProblem::none);
        EXPECT_DOUBLE_EQ(area.squareMetres, c.squareMetres);
        EXPECT_DOUBLE_EQ(area.squareMillimetres, c.squareMillimetres);
    }
    Area area{};
    ASSERT_EQ(parseArea("1500000um2", area), AreaProblem::none);
    EXPECT_EQ(area.squareMillimetres, 1.5);  // bit for bit
}

TEST(Area, RefusesWhatIsNotAPositiveAreaWithAUnit) {
    const struct {
        const char* text;
        AreaProblem problem;
    } cases[] = {
        {"1.5", AreaProblem::noUnit},
        {"1.5 ", AreaProblem::noUnit},
        {"1.5ft2", AreaProblem::unknownUnit},
        {"1.5mm", AreaProblem::unknownUnit},  // a length, not an area
        {"1,5mm2", AreaProblem::unknownUnit},
        {"mm2", AreaProblem::notANumber},
        {"", AreaProblem::notANumber},
        {"+1mm2", AreaProblem::notANumber},
        {"0mm2", AreaProblem::notPositive},
        {"-1mm2", AreaProblem::notPositive},
        {"infmm2", AreaProblem::notPositive},
        {"nanmm2", AreaProblem::notPositive},
        {"1e400mm2", AreaProblem::notANumber},  // beyond the doubles
        {"1e-300um2", AreaProblem::outOfRange},  // 1e-312 m2: subnormal
        {"3e-308um2", AreaProblem::outOfRange},  // subnormal in m2 and in mm2
        {"1e-310mm2", AreaProblem::outOfRange},  // subnormal in mm2 already
        {"1e305m2", AreaProblem::outOfRange},    // 1e311 mm2: beyond the doubles
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Area area{7.0, 7.0};
        EXPECT_EQ(parseArea(c.text, area), c.problem);
        EXPECT_EQ(area.squareMetres, 7.0);  // untouched
    }
}

}  // namespace
