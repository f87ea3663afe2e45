// quorvalen-report beyond the page, end to end: the hydraulic summaries, the diameter
// classes, the per-conduit rows and the class figure, on a worked example done by hand,
// and every way of asking for them wrongly.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "figure/class_figure.h"
#include "tests/tools/tool_test_support.h"

namespace {

namespace fs = std::filesystem;

// The worked example, in micrometres, three conduits of each kind. Their circularized
// diameters D by hand, as D^4 in um^4:
//   circles 20, 30, 40:            160000, 810000, 2560000;
//   ellipses 40x20, 30x30, 50x10:  2 a^3 b^3 / (a^2 + b^2) = 512000, 810000, 96153.846;
//   rectangles 20x20, 40x20, 10x40: Hagen-Poiseuille in a rectangular duct, Q = A Dh^2 /
//     (2 fRe eta) with Shah & London's fRe = 14.22708 (square), 15.54806 (1:2) and
//     18.23278 (1:4) and Dh = 2 r t / (r + t), so D^4 = 128 A Dh^2 / (2 pi fRe) =
//     229104.86, 745386.19, 114413.47 (seven digits, as fRe has).
// Sum D^4 = 6037058.4 um^4; sum D^5 / sum D^4 = 32.89802 um.
// Kh = pi 998.2 (6037058.4e-24 m^4) / (128 1.002e-3) x 1e6 = 1.476098e-7 kg m MPa-1 s-1.
// In 0.01 mm2 = 1e-8 m2: 900 conduits per mm2, Ks = 14.76098 kg m-1 MPa-1 s-1.
const char WORKED_EXAMPLE[] =
    "Worked example\n0.000001\n"
    "3\n20\n30\n40\n"
    "3\n40 20\n30 30\n50 10\n"
    "3\n20 20\n40 20\n10 40\n";

constexpr double HAND_DH = 32.89802e-6;
constexpr double HAND_KH = 1.476098e-7;
constexpr double HAND_KS = 14.76098;
constexpr double SIX_DIGITS = 1e-6;

// The classes of 10 um by hand: 17.61 and 18.39 um; 20 (stored a hair below 20 um, still
// with 20), 26.75, 21.88 and 29.38 um; 30 and 30 um; 40 um. Kh shares are each class's
// D^4 over the sum.
struct HandClass {
    const char* label;
    int conduits;
    double percentConduits;
    double percentKh;
    double cumulativePercentKh;
};

const HandClass HAND_CLASSES[] = {
    {"0 to 10", 0, 0.0, 0.0, 0.0},
    {"10 to 20", 2, 200.0 / 9, 3.487913, 3.487913},
    {"20 to 30", 4, 400.0 / 9, 27.27307, 30.76098},
    {"30 to 40", 2, 200.0 / 9, 26.83426, 57.59524},
    {"40 to 50", 1, 100.0 / 9, 42.40476, 100.0},
};

void expectSixDigits(double actual, double hand) { EXPECT_NEAR(actual, hand, std::fabs(hand) * SIX_DIGITS); }

// The number after "name": in a JSON text; NaN when it is null or missing.
double jsonNumber(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\": ";
    const auto at = json.find(key);
    if (at == std::string::npos || json.compare(at + key.size(), 4, "null") == 0) return NAN;
    return std::strtod(json.c_str() + at + key.size(), nullptr);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A colour as cairo's SVG writes its green component: "44.705882" for 114.
std::string svgGreen(FigureColour colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%f", colour.green * 100.0 / 255.0);
    return text;
}

class HydraulicsReportTest : public ToolTest {
protected:
    HydraulicsReportTest() : ToolTest(QUORVALEN_REPORT_PATH, "hydraulics-report-test") {
        // In the sanitizer build: fontconfig's caches, kept for the life of the process,
        // are not the program's leaks (the file says why).
        setenv("LSAN_OPTIONS", "suppressions=" QUORVALEN_SOURCE_DIR "/tests/tools/lsan.supp:print_suppressions=0", 1);
    }

    std::string workedExample() { return writeFile("worked.dat", WORKED_EXAMPLE); }
};

TEST_F(HydraulicsReportTest, WorkedExampleByHandInJsonPerFileAndUnderThePage) {
    const std::string worked = workedExample();
    const RunResult json = run({"--json", "--area", "0.01mm2", worked});
    ASSERT_EQ(json.status, 0) << json.err;
    expectSixDigits(jsonNumber(json.out, "hydraulicDiameter"), HAND_DH);
    expectSixDigits(jsonNumber(json.out, "conductivity"), HAND_KH);
    expectSixDigits(jsonNumber(json.out, "areaSpecificConductivity"), HAND_KS);
    EXPECT_EQ(jsonNumber(json.out, "conduitDensity"), 900.0);
    EXPECT_NE(json.out.find("  \"filesRefused\": 0,\n  \"hydraulics\": {\n"), std::string::npos);
    EXPECT_NE(json.out.find("    \"viscosity\": 0.001002,\n    \"density\": 998.2,\n    \"area\": 1e-08,\n"),
              std::string::npos);
    EXPECT_NE(json.out.find("      \"conductivity\": \"kg m MPa-1 s-1\",\n"), std::string::npos);
    EXPECT_NE(json.out.find("      \"areaSpecificConductivity\": \"kg m-1 MPa-1 s-1\",\n"), std::string::npos);

    // The same numbers in the CSV columns after the existing ones, for the file and for all.
    const auto rows = splitLines(run({"--per-file", "--area=10000um2", worked}).out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].ends_with(",sdLongShort,hydraulicDiameter,conductivity,conduitDensity,areaSpecificConductivity"));
    for (const std::string& row : {rows[1], rows[2]}) {
        const auto fields = csvFields(row);
        const std::size_t n = fields.size();
        EXPECT_EQ(std::strtod(fields[n - 4].c_str(), nullptr), jsonNumber(json.out, "hydraulicDiameter"));
        EXPECT_EQ(std::strtod(fields[n - 3].c_str(), nullptr), jsonNumber(json.out, "conductivity"));
        EXPECT_EQ(fields[n - 2], "900");
    }

    const RunResult page = run({"--area", "0.01mm2", worked});
    const auto lines = splitLines(page.out);
    ASSERT_EQ(lines.size(), 38u + 6);
    EXPECT_EQ(lines[38], "");
    EXPECT_EQ(lines[39], "Hydraulically weighted diameter Dh = 3.290e-005 m");
    EXPECT_EQ(lines[40], "Theoretical conductivity Kh = 1.476e-007 kg m MPa-1 s-1");
    EXPECT_EQ(lines[41], "Conduit density = 9.000e+002 mm-2");
    EXPECT_EQ(lines[42], "Area-specific conductivity Ks = 1.476e+001 kg m-1 MPa-1 s-1");
    EXPECT_EQ(lines[43], "Computed with: viscosity 0.001002 Pa s, density 998.2 kg m-3, area 1e-08 m2");
}

TEST_F(HydraulicsReportTest, WorkedExampleClassTableByHand) {
    const RunResult r = run({"--classes", workedExample()});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 1 + std::size(HAND_CLASSES) + 1);
    EXPECT_EQ(lines[0], "class,fromMicrometres,toMicrometres,conduits,percentConduits,percentKh,cumulativePercentKh");
    for (std::size_t i = 0; i < std::size(HAND_CLASSES); ++i) {
        const HandClass& hand = HAND_CLASSES[i];
        SCOPED_TRACE(hand.label);
        const auto fields = csvFields(lines[i + 1]);
        ASSERT_EQ(fields.size(), 7u);
        EXPECT_EQ(fields[0], hand.label);
        EXPECT_EQ(std::stod(fields[1]), 10.0 * static_cast<double>(i));
        EXPECT_EQ(std::stod(fields[2]), 10.0 * static_cast<double>(i + 1));
        EXPECT_EQ(std::stoi(fields[3]), hand.conduits);
        expectSixDigits(std::stod(fields[4]), hand.percentConduits);
        expectSixDigits(std::stod(fields[5]), hand.percentKh);
        expectSixDigits(std::stod(fields[6]), hand.cumulativePercentKh);
    }
    EXPECT_TRUE(lines[5].ends_with(",100")) << lines[5];  // exactly 100, not 99.99999999999999
    EXPECT_EQ(lines.back(), "\"not finite or not positive\",,,0,0,,");
}

// Values without a class have their own last row; a conduit beyond the counted classes
// has an open one; wider classes are written without rounding tails.
TEST_F(HydraulicsReportTest, ClassTableRowsForOddValues) {
    const std::string odd = writeFile("odd.dat", "Odd\n0.000001\n4\n0\n-3\n1e39\n2000000\n0\n1\n0.3 0.3\n");
    const RunResult r = run({"--classes=0.1", odd});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 1u + 4 + 1 + 1);
    EXPECT_TRUE(lines[3].starts_with("\"0.2 to 0.3\",0.2,0.3,0,")) << lines[3];
    EXPECT_TRUE(lines[4].starts_with("\"0.3 to 0.4\",0.3,0.4,1,20,")) << lines[4];  // the square of 0.3 um
    EXPECT_TRUE(lines[5].starts_with("\"from 1000\",1000,,1,20,")) << lines[5];    // 2 m
    EXPECT_EQ(lines[6], "\"not finite or not positive\",,,3,60,,");
}

TEST_F(HydraulicsReportTest, WaterConstantsCanBeChanged) {
    const std::string worked = workedExample();
    const RunResult waterRun = run({"--json", "--hydraulics", worked});
    const double water = jsonNumber(waterRun.out, "conductivity");
    const struct {
        std::vector<std::string> options;
        double ratio;
    } cases[] = {
        {{"--viscosity", "2.004e-3"}, 0.5},
        {{"--density=499.1"}, 0.5},
        {{"--viscosity=0.000501", "--density", "1996.4"}, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[0]);
        std::vector<std::string> args{"--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(worked);
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        expectSixDigits(jsonNumber(r.out, "conductivity"), water * c.ratio);
        EXPECT_EQ(jsonNumber(r.out, "hydraulicDiameter"), jsonNumber(waterRun.out, "hydraulicDiameter"));  // geometry alone
        EXPECT_EQ(r.out.find("\"area\""), std::string::npos);  // no area: no density, no Ks
    }
}

// No finite, positive diameter: no Dh, Kh or Ks, in every output; a refused file's row
// has its columns empty.
TEST_F(HydraulicsReportTest, NoValueIsNullNaOrNa) {
    const std::string empty = writeFile("empty.dat", "Empty\n0.000001\n0\n0\n0\n");
    const std::string bad = writeFile("bad.dat", "Bad\n2\n");
    const RunResult json = run({"--json", "--area", "1mm2", empty});
    EXPECT_NE(json.out.find("    \"hydraulicDiameter\": null,\n    \"conductivity\": null,\n"
                            "    \"conduitDensity\": 0,\n    \"areaSpecificConductivity\": null,\n"),
              std::string::npos)
        << json.out;
    const auto rows = splitLines(run({"--per-file", "--hydraulics", empty, bad}).out);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[1].ends_with(",NA,NA")) << rows[1];
    EXPECT_TRUE(rows[2].ends_with(std::string(36, ','))) << rows[2];  // 34 results and 2 summaries
    const auto page = splitLines(run({"--hydraulics", empty}).out);
    ASSERT_EQ(page.size(), 38u + 4);
    EXPECT_EQ(page[39], "Hydraulically weighted diameter Dh = NA m");
    // After a refused last file the page is its heading alone, and nothing follows it.
    EXPECT_EQ(run({"--hydraulics", workedExample(), bad}).out, "Razizez Quorvalen\n");
}

TEST_F(HydraulicsReportTest, PerConduitRowsInFileOrder) {
    const std::string worked = workedExample();
    const std::string odd = writeFile("odd.dat", "Odd, \"quoted\"\n0.000001\n1\n1e39\n0\n1\n0 10\n");
    const RunResult r = run({"--per-conduit", worked, writeFile("bad.dat", "Bad\n2\n"), odd});
    EXPECT_EQ(r.status, 1);  // the refused file counts, as everywhere
    const auto lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 1u + 9 + 2);
    EXPECT_EQ(lines[0], "file,setName,kind,index,diameter,major,minor,radial,tangential,circularizedMetres,"
                        "circularizedMicrometres");
    const std::string example = csvText(worked) + ",\"Worked example\",";
    EXPECT_EQ(lines[1], example + "circle,1,2e-05,,,,,2e-05,20");
    EXPECT_EQ(lines[4], example + "ellipse,1,,4e-05,2e-05,,,2.674961e-05,26.74961");
    EXPECT_EQ(lines[6], example + "ellipse,3,,5e-05,1e-05,,,1.7609282e-05,17.609282");
    EXPECT_TRUE(lines[8].starts_with(example + "rectangle,2,,,,4e-05,2e-05,")) << lines[8];
    EXPECT_EQ(lines[10], csvText(odd) + ",\"Odd, \"\"quoted\"\"\",circle,1,NA,,,,,NA,NA");
    EXPECT_TRUE(lines[11].starts_with(csvText(odd) + ",\"Odd, \"\"quoted\"\"\",rectangle,1,,,,0,1e-05,")) << lines[11];
}

// The summaries, the classes and the conduits read on several threads are those of the
// one-thread run, byte for byte, refused files and values without a class among them.
TEST_F(HydraulicsReportTest, EveryNumberOfThreadsGivesTheOneThreadOutput) {
    // 3000 conduits of 20 to 350 um, enough to keep several threads reading.
    std::string big = "Big\n0.000001\n";
    for (const char* second : {"", " 25.5", " 40"}) {  // circles, ellipses, rectangles
        big += "1000\n";
        for (int i = 0; i < 1000; ++i) big += std::to_string(20 + i * 37 % 330) + second + "\n";
    }
    const std::string bigFile = writeFile("big.dat", big);
    const std::vector<std::string> files = {writeFile("bad.dat", "Bad\n2\n"), workedExample(), bigFile,
                                            writeFile("odd.dat", "Odd\n0.000001\n3\n0\n-3\n1e39\n0\n0\n"), bigFile,
                                            writeFile("end.dat", "End\n0.5\n1\nx\n")};
    const std::vector<std::vector<std::string>> modes = {
        {"--area", "1mm2"}, {"--json", "--area", "1mm2"}, {"--per-file", "--hydraulics"}, {"--per-conduit"}, {"--classes=5"}};
    for (const auto& mode : modes) {
        std::vector<std::string> args = {"-j", "1"};
        args.insert(args.end(), mode.begin(), mode.end());
        args.insert(args.end(), files.begin(), files.end());
        const RunResult one = run(args);
        EXPECT_EQ(one.status, 1);  // two refused files
        for (const char* threads : {"2", "7"}) {
            SCOPED_TRACE(mode[0] + " on " + threads + " threads");
            args[1] = threads;
            const RunResult many = run(args);
            EXPECT_EQ(many.status, one.status);
            EXPECT_EQ(many.out, one.out);
            EXPECT_EQ(many.err, one.err);
        }
    }
}

// A build without cairo and pango has no figures: it says so when asked for one.
#define SKIP_WITHOUT_FIGURES()                                                \
    if (const char* reason = figuresUnavailableReason(); reason != nullptr) { \
        GTEST_SKIP() << reason;                                               \
    }

TEST_F(HydraulicsReportTest, FigureInEachFormat) {
    SKIP_WITHOUT_FIGURES();
    const std::string worked = workedExample();
    const std::string conduitBars = svgGreen(CONDUITS_COLOUR);
    const std::string khBars = svgGreen(KH_COLOUR);
    const long pngWidth = std::lround(FIGURE_WIDTH_POINTS * FIGURE_PNG_DPI / 72);
    const long pngHeight = std::lround(FIGURE_HEIGHT_POINTS * FIGURE_PNG_DPI / 72);
    ASSERT_EQ(pngWidth, 1000);
    for (const char* extension : {"png", "svg", "pdf", "SVG"}) {
        SCOPED_TRACE(extension);
        const std::string figure = (dir / (std::string("classes.") + extension)).string();
        const RunResult r = run({"--plot", figure, worked});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");  // the figure alone
        const std::string bytes = readWhole(figure);
        const std::string kind = extension;
        if (kind == "png") {
            ASSERT_GT(bytes.size(), 24u);
            EXPECT_EQ(bytes.substr(1, 3), "PNG");
            const auto big = [&](std::size_t at) {
                return static_cast<long>(static_cast<unsigned char>(bytes[at])) << 24 | static_cast<unsigned char>(bytes[at + 1]) << 16 |
                       static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]);
            };
            EXPECT_EQ(big(16), pngWidth);
            EXPECT_EQ(big(20), pngHeight);
        } else if (kind == "pdf") {
            EXPECT_TRUE(bytes.starts_with("%PDF-"));
            EXPECT_NE(bytes.find("/MediaBox [ 0 0 240 168 ]"), std::string::npos);
        } else {
            EXPECT_NE(bytes.find("width=\"240pt\" height=\"168pt\""), std::string::npos);
            // One bar per class that holds conduits, of each colour, and one in the legend.
            EXPECT_EQ(occurrences(bytes, conduitBars), 4u + 1);
            EXPECT_EQ(occurrences(bytes, khBars), 4u + 1);
        }
    }
    // Classes of 5 um, with their table: 17.6, 18.4 | 20, 21.9 | 26.7, 29.4 | 30, 30 | 40.
    const std::string fine = (dir / "fine.svg").string();
    const RunResult r = run({"--classes=5", "--plot", fine, worked});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(splitLines(r.out).size(), 1u + 9 + 1);
    EXPECT_EQ(occurrences(readWhole(fine), conduitBars), 5u + 1);
}

TEST_F(HydraulicsReportTest, NothingToPlotWritesNoFigure) {
    SKIP_WITHOUT_FIGURES();
    const std::string figure = (dir / "none.png").string();
    const RunResult r = run({"--plot", figure, writeFile("empty.dat", "Empty\n1\n0\n0\n0\n")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvalen-report: nothing to plot: no conduit has a finite, positive diameter\n");
    EXPECT_FALSE(fs::exists(figure));
}

// A pixel's colour as the figure's 0x00RRGGBB word holds it.
uint32_t pixelOf(FigureColour colour) {
    return static_cast<uint32_t>(colour.red) << 16 | static_cast<uint32_t>(colour.green) << 8 | colour.blue;
}

// The coloured runs across one row of the figure, from its first to its last bar pixel:
// 'c' for a run of the conduits' colour, 'k' for Kh's, with their lengths. A pixel of
// neither colour between two runs is the anti-aliased edge where they meet; two or more
// are a gap, written ' '.
struct BarRuns {
    std::string colours;
    std::vector<int> lengths;
    int first = -1;  // the first and last pixel of a bar
    int last = -1;
};

BarRuns barRuns(const FigurePixels& image, int y) {
    const uint32_t conduits = pixelOf(CONDUITS_COLOUR);
    const uint32_t kh = pixelOf(KH_COLOUR);
    BarRuns runs;
    int other = 0;
    for (int x = 0; x < image.width; ++x) {
        const uint32_t pixel = image.pixels[static_cast<std::size_t>(y * image.width + x)] & 0xFFFFFF;
        const char colour = pixel == conduits ? 'c' : pixel == kh ? 'k' : '\0';
        if (colour == '\0') {
            ++other;
            continue;
        }
        if (!runs.colours.empty() && other > 1) {
            runs.colours += ' ';
            runs.lengths.push_back(other);
        }
        other = 0;
        if (runs.first < 0) runs.first = x;
        runs.last = x;
        if (!runs.colours.empty() && runs.colours.back() == colour) {
            ++runs.lengths.back();
        } else {
            runs.colours += colour;
            runs.lengths.push_back(1);
        }
    }
    return runs;
}

// The figure reads as the histogram it is: over the same 0 to 80 um, classes of 5, 10 and
// 20 um each show as two touching bars that fill the class, so a class twice as wide has
// bars twice as wide. Read across a row just above the diameter axis, on the pixels a
// window shows (the same drawing as the PNG's).
// This test program draws figures itself, in process: fontconfig's caches stay to the
// end, as in every Pango program (see lsan.supp beside this file, which the programs the
// other tests start are given).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

TEST(ClassFigurePixels, EachClassIsFilledByItsTwoTouchingBars) {
    SKIP_WITHOUT_FIGURES();
    int span = 0;
    for (const double width : {5.0, 10.0, 20.0}) {
        SCOPED_TRACE(width);
        const int classes = static_cast<int>(80.0 / width);
        ClassFigure figure{"Classes", "", "", {}};
        for (int k = 0; k < classes; ++k) {
            figure.classes.push_back({k * width, (k + 1) * width, 100.0 / classes, 100.0 / classes});
        }
        const FigurePixels image = drawClassFigurePixels(figure, 1000);
        ASSERT_EQ(image.width, 1000);
        ASSERT_EQ(image.height, 700);
        // The lowest row with a bar in it is the axis; the row read lies a little above.
        int y = image.height - 1;
        while (y > 0 && barRuns(image, y).colours.empty()) --y;
        const BarRuns runs = barRuns(image, y - 10);
        std::string expected;
        for (int k = 0; k < classes; ++k) expected += "ck";
        ASSERT_EQ(runs.colours, expected);
        const int total = runs.last - runs.first + 1;
        const double bar = static_cast<double>(total) / (2 * classes);
        for (const int length : runs.lengths) EXPECT_NEAR(length, bar, 2.0);  // less its anti-aliased edges
        if (span == 0) span = total;
        EXPECT_NEAR(total, span, 1) << "the same diameters span the same width";
    }
}

// Every new option checks its argument before anything is loaded: one line, status 2,
// nothing printed and no figure written.
TEST_F(HydraulicsReportTest, BadArgumentsStopBeforeAnythingIsWritten) {
    const std::string worked = workedExample();
    const std::string hint = " (try 'quorvalen-report --help')\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--area", "1.5"}, "the area '1.5' needs a unit, um2, mm2, cm2 or m2, as in 1.5mm2"},
        {{"--area", "1.5ft2"}, "the area '1.5ft2' has an unknown unit: use um2, mm2, cm2 or m2"},
        {{"--area=0mm2"}, "the area '0mm2' must be above 0"},
        {{"--area=-2um2"}, "the area '-2um2' must be above 0"},
        {{"--area", "big"}, "'big' is not an area: write a number and its unit, as 1.5mm2"},
        {{"--viscosity", "0"}, "'0' is not a viscosity: a number of Pa s above 0 (water at 20 C: 1.002e-3)"},
        {{"--density=water"}, "'water' is not a density: a number of kg m-3 above 0 (water at 20 C: 998.2)"},
        {{"--classes=0"}, "'0' is not a class width: a number of micrometres above 0"},
        {{"--classes=-5"}, "'-5' is not a class width: a number of micrometres above 0"},
        {{"--classes=10um"}, "'10um' is not a class width: a number of micrometres above 0"},
        {{"--plot", (dir / "f.jpg").string()}, "'" + (dir / "f.jpg").string() + "' is not a figure file: its name must end in .png, .svg or .pdf"},
        {{"--clip", "--area", "1mm2"}, "--hydraulics, --area, --viscosity and --density add to the page, --json or --per-file"},
        {{"--classes", "--per-conduit"}, "only one of --layout, --clip, --json, --per-file, --per-conduit, --classes may be given"},
        {{"--hydraulics=1"}, "unknown option '--hydraulics=1'"},
        {{"--per-conduit=1"}, "unknown option '--per-conduit=1'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args = c.args;
        args.push_back(worked);
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "quorvalen-report: " + c.err + hint);
        EXPECT_FALSE(fs::exists(dir / "f.jpg"));
    }
    const RunResult missing = run({worked, "--plot"});
    EXPECT_EQ(missing.err, "quorvalen-report: option '--plot' needs FILE" + hint);
}

// The figure's file is checked before anything is loaded: its folder must be there and
// writable, and the figure must not stand alone with options whose output it lacks.
TEST_F(HydraulicsReportTest, FigureFileProblemsStopBeforeAnythingIsWritten) {
    SKIP_WITHOUT_FIGURES();
    const std::string worked = workedExample();
    const std::string figure = (dir / "f.png").string();
    fs::create_directory(dir / "folder.png");
    ASSERT_EQ(mkfifo((dir / "pipe.svg").c_str(), 0600), 0);  // would hold the report for ever
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const struct {
        std::vector<std::string> args;
        std::string err;
        bool asRoot;  // root may write in any folder
    } cases[] = {
        {{"--plot", (dir / "no" / "f.png").string()}, "cannot write the figure: there is no folder '" + (dir / "no").string() + "'", true},
        {{"--plot", (dir / "folder.png").string()}, "cannot write the figure: '" + (dir / "folder.png").string() + "' is a folder", true},
        {{"--plot", (dir / "pipe.svg").string()},
         "cannot write the figure: '" + (dir / "pipe.svg").string() + "' is not a regular file (a pipe or a device)", true},
        {{"--plot", (locked / "f.png").string()},
         "cannot write the figure: no permission to write in the folder '" + locked.string() + "'", false},
        {{"--plot", figure, "--hydraulics"}, "--hydraulics, --area, --viscosity and --density add to the page, --json or --per-file", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        if (!c.asRoot && geteuid() == 0) continue;
        std::vector<std::string> args = c.args;
        args.push_back(worked);
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "quorvalen-report: " + c.err + " (try 'quorvalen-report --help')\n");
        EXPECT_FALSE(fs::exists(figure));
    }
    fs::permissions(locked, fs::perms::owner_all);
}

// A figure is replaced whole or not at all: a full disk, a failing flush or a kill while it
// is written leave the earlier figure as it was, and nothing beside it.
TEST_F(HydraulicsReportTest, AFigureThatCannotBeWrittenLeavesTheOldOne) {
    SKIP_WITHOUT_FIGURES();
    const std::string worked = workedExample();
    const std::string figure = (dir / "classes.svg").string();
    const struct {
        const char* fault;
        std::string err;  // empty: killed
    } cases[] = {
        {"write:1:ENOSPC", "quorvalen-report: cannot write the figure " + figure + ": No space left on device\n"},
        {"fsync:1:EIO", "quorvalen-report: cannot write the figure " + figure + ": Input/output error\n"},
        {"rename:1:EIO", "quorvalen-report: cannot write the figure " + figure + ": Input/output error\n"},
        {"write:1:kill", ""},
    };
    // The folder's files but the run's own standard output and error.
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        std::erase_if(names, [](const std::string& name) { return name == "stdout" || name == "stderr"; });
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        writeFile("classes.svg", "the old figure");
        const std::vector<std::string> before = listing();
        setenv("QUORVALEN_FAULT", c.fault, 1);
        setenv("LD_PRELOAD", QUORVALEN_FAULT_SHIM, 1);
        setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
        const RunResult r = run({"--plot", figure, worked});
        unsetenv("LD_PRELOAD");
        unsetenv("QUORVALEN_FAULT");
        if (c.err.empty()) {
            EXPECT_NE(r.status, 0);
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_EQ(readWhole(figure), "the old figure");
        EXPECT_EQ(listing(), before);
    }
}

}  // namespace
