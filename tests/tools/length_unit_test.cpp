// Units and pixel sizes as people type them, read once for quorvalen-import's options and
// the window's questions: every spelling of a unit, blanks around and inside, the size in
// metres written without rounding and in micrometres to the double nearest the decimal.
#include <gtest/gtest.h>

#include <string>

#include "tables/length_unit.h"

namespace {

TEST(LengthUnit, EverySpellingInAnyCaseAndNothingElse) {
    const struct {
        const char* name;
        const char* scaleFactor;  // null: not a unit
    } cases[] = {
        {"um", "0.000001"},         {"UM", "0.000001"},      {"\xC2\xB5m", "0.000001"}, {"\xC2\xB5M", "0.000001"},
        {"\xCE\xBCm", "0.000001"},  {"Micron", "0.000001"},  {"microns", "0.000001"},   {" nm\t", "0.000000001"},
        {"mm", "0.001"},            {"M", "1"},              {"px", nullptr},           {"furlong", nullptr},
        {"", nullptr},              {"u m", nullptr},        {"mmm", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LengthUnit* unit = findLengthUnit(c.name);
        if (c.scaleFactor == nullptr) {
            EXPECT_EQ(unit, nullptr);
            continue;
        }
        ASSERT_NE(unit, nullptr);
        EXPECT_STREQ(unit->scaleFactor, c.scaleFactor);
    }
    EXPECT_EQ(unknownUnitProblem("furlong", ": use um"), "unknown unit 'furlong': use um");
}

TEST(LengthUnit, PixelSizesWithTheirUnit) {
    const struct {
        const char* text;
        const char* scaleFactor;  // empty: refused with problem
        double micrometres;
        const char* problem;
    } cases[] = {
        {"0.5um", "0.5e-6", 0.5, ""},
        {" 0.5 \xC2\xB5m ", "0.5e-6", 0.5, ""},
        {"250nm", "250e-9", 0.25, ""},
        {"1 um", "1e-6", 1.0, ""},
        {"0.1um", "0.1e-6", 0.1, ""},  // the double nearest 0.1, not 0.1e-6 * 1e6
        {"1.5e-3mm", "1.5e-6", 1.5, ""},
        {"1m", "1", 1e6, ""},
        {"2m", "", 0, "the pixel size '2m' must be above 0 and at most 1 m"},
        {"0um", "", 0, "the pixel size '0um' must be above 0 and at most 1 m"},
        {"1e-99999um", "", 0, "the pixel size '1e-99999um' must be above 0 and at most 1 m"},
        {"0,5um", "", 0, "the pixel size '0,5um' is not a size with its unit, such as 0.5um or 250nm"},
        {"0.5", "", 0, "the pixel size '0.5' is not a size with its unit, such as 0.5um or 250nm"},
        {"0.5 furlong", "", 0, "the pixel size '0.5 furlong' is not a size with its unit, such as 0.5um or 250nm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PixelLength size;
        const std::string problem = readPixelLength(c.text, size);
        EXPECT_EQ(problem, c.problem);
        if (!problem.empty()) continue;
        EXPECT_EQ(size.scaleFactor, c.scaleFactor);
        EXPECT_EQ(size.micrometres, c.micrometres);
    }
}

}  // namespace
