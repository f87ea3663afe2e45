// quorvalen-report end to end: the built program is run on data files written here, and
// its standard output, standard error and exit status are compared with what a user and
// a script should get.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "core/analysis_state.h"
#include "core/message.h"
#include "quorvalen_version.h"
#include "tests/support/test_support.h"
#include "tests/tools/tool_test_support.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder of its own for each test, so tests may run side by side.
class ReportTest : public ToolTest {
protected:
    // The built report program's path and a folder name go to ToolTest; run, writeFile and dir
    // used below are inherited from it.
    ReportTest() : ToolTest(QUORVALEN_REPORT_PATH, "report-test") {}

    // Circles of diameter 2 and 4 after scaling (a factor of 0.5 is exact): results known
    // by hand.
    std::string twoCircles() { return writeFile("two.dat", "Two circles\n0.5\n2\n4\n8\n0\n0\n"); }
    // Refused: a scale factor above 1.
    std::string badScale() { return writeFile("bad.dat", "Bad scale\n2\n1\n5\n0\n0\n"); }
    // One shape of each kind, in micrometres.
    std::string oneOfEach() {
        // Lines are set name, scale factor, circle count and diameters, ellipse count and axis
        // pairs, rectangle count and side pairs; here one circle of 8.25, one 40 by 25 ellipse and
        // one 30 by 20 rectangle.
        return writeFile("each.dat", "One of each\n0.000001\n1\n8.25\n1\n40 25\n1\n30 20\n");
    }
};

// What the window would hold after loading the same files through the core.
std::unique_ptr<AnalysisState> loadedInProcess(const std::vector<std::string>& files) {
    // A fresh record on the heap, to be compared with what the built program printed.
    auto state = std::make_unique<AnalysisState>();
    // The message hook is set to nullptr and the record reset before any load, so the result
    // depends only on the listed files.
    setShowMessage(nullptr);
    resetAnalysis(*state);
    for (const std::string& file : files) {
        // A path refused by setDataFilePath is skipped without a load; the refusal returned by
        // loadDataFile is dropped, since only the record is compared.
        if (setDataFilePath(*state, file.c_str())) loadDataFile(*state, nullptr);
    }
    return state;
}

// Exactly 38 lines, the count other tests expect for a full page. With diameters 2 and 4: mean
// (2+4)/2 = 3, SD sqrt((1+1)/1) = 1.414, SE 1.414/sqrt(2) = 1.000, and the mean 4th diameter
// ((16+256)/2)^(1/4) = 136^(1/4) = 3.415. Kinds with no shapes print nan.
const char* const TWO_CIRCLES_PAGE[] = {
    "Razizez Quorvalen",
    "1 file read",
    "Total Circularized Cells",
    "Mean diameter =  3.000e+000",
    "SD = 1.414e+000",
    "SE = 1.000e+000",
    "Mean 4th diameter =  3.415e+000",
    "SD = 1.531e+000",
    "SE = 1.083e+000",
    "Narrowest = 2.000e+000",
    "Widest = 4.000e+000",
    "Number of elements : 2",
    "Circular",
    "Mean diam = 3.000e+000",
    "SD = 1.414e+000",
    "n = 2",
    "Elliptical",
    "Mean major = nan",
    "SD major = nan",
    "Mean minor = nan",
    "SD minor = nan",
    "Mean eccen. =   nan",
    "SD eccen. = nan",
    "n = 0",
    "Rectangular",
    "Mean radial = nan",
    "SD radial = nan",
    "Mean tangen. = nan",
    "SD tangen. = nan",
    "Mean rad/tang =   nan",
    "SD ratio = nan",
    "Mean long = nan",
    "SD long = nan",
    "Mean short = nan",
    "SD short = nan",
    "Mean long/short =   nan",
    "SD ratio = nan",
    "n = 0",
};

// A plain run prints the page with a newline after every line, nothing on standard error, and
// exits with 0.
TEST_F(ReportTest, PrintsThePageTexts) {
    const RunResult r = run({twoCircles()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string expected;
    for (const char* line : TWO_CIRCLES_PAGE) expected += std::string(line) + "\n";
    EXPECT_EQ(r.out, expected);
}

// The page shows what the last load left, but the status says whether any file was
// refused: a script must not miss a bad file in the middle.
TEST_F(ReportTest, LastLoadDecidesWhatIsShownAndAnyRefusalTheStatus) {
    // The same good file may be listed twice; it is counted as two files read.
    const std::string good = twoCircles();
    const std::string bad = badScale();
    // Never written, so the load fails with the file-not-found message.
    const std::string missing = (dir / "missing.dat").string();
    const std::string badLine = "quorvalen-report: Data file " + bad + ", line 2: the scale factor \"2\" is above 1: " +
                                "it converts the measurements to metres (0.000001 for micrometres) and must not exceed 1\n";
    const std::string missingLine = "quorvalen-report: Cannot find file " + missing + ": no such file\n";
    // pageLines is 1 when the last file is refused (only the title is printed) and 38 otherwise;
    // filesLine counts the files loaded; err holds one line per refusal, in the order the files
    // were given.
    const struct {
        const char* name;
        std::vector<std::string> files;
        int status;
        std::size_t pageLines;
        std::string filesLine;
        std::string err;
    } cases[] = {
        {"good", {good}, 0, 38, "1 file read", ""},
        {"good, good", {good, good}, 0, 38, "2 files read", ""},
        {"good, bad", {good, bad}, 1, 1, "", badLine},
        {"bad, good", {bad, good}, 1, 38, "1 file read", badLine},
        {"good, bad, good", {good, bad, good}, 1, 38, "2 files read", badLine},
        {"missing, good", {missing, good}, 1, 38, "1 file read", missingLine},
        {"good, missing", {good, missing}, 1, 1, "", missingLine},
        {"bad, missing", {bad, missing}, 1, 1, "", badLine + missingLine},
    };
    // For example "good, bad, good" exits with 1 and shows "2 files read": the refusal between
    // them is reported but does not clear the first load.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run(c.files);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        const auto lines = splitLines(r.out);
        ASSERT_EQ(lines.size(), c.pageLines);
        EXPECT_EQ(lines[0], "Razizez Quorvalen");
        // A one-line page has no files line to check.
        if (c.pageLines > 1) {
            EXPECT_EQ(lines[1], c.filesLine);
        }
    }
}

// How a refused file of the table below is made.
enum class Made { contents, missing, folder, fifo, linkLoop, nameTooLong, unreadable };

// One row of REFUSAL_CASES: how the file is made and the two texts its refusal must produce.
struct RefusalCase {
    const char* name;
    Made made;
    std::string contents;  // for Made::contents
    int line;              // the window's "Data file ..., line N"; 0 for "Cannot find file ..."
    // The second line of the window's message and the text after the last colon on the report's
    // line.
    std::string reason;
};

// The transect example of the README, one item per line, with one item replaced.
const std::string TRANSECT = "Transect A\n0.000001\n2\n31.5\n28\n1\n40 25\n1\n30 20\n";

// Replaces only the first occurrence of `from`, which must occur: std::string::replace throws
// std::out_of_range when find returns npos. TRANSECT's lines run: 1 name, 2 factor, 3 circle
// count, 4 and 5 diameters, 6 ellipse count, 7 axes, 8 rectangle count, 9 sides, which gives the
// line numbers in the table.
std::string transectWith(const std::string& from, const std::string& to) {
    std::string text = TRANSECT;
    return text.replace(text.find(from), from.size(), to);
}

// Shared beginnings and endings of the reasons, so each row spells only its own part.
const std::string NO_NUMBER = "expected a number, found ";
const std::string COMMA_HINT = " (a decimal comma? numbers use a point)";
// Appended after the quoted factor, as in "the scale factor \"2\"" + ABOVE_ONE.
const std::string ABOVE_ONE = " is above 1: it converts the measurements to metres (0.000001 for micrometres) and must not exceed 1";

const RefusalCase REFUSAL_CASES[] = {
    {"missing", Made::missing, "", 0, "no such file"},
    {"a folder", Made::folder, "", 0, "it is a folder"},
    {"a FIFO", Made::fifo, "", 0, "it is not a regular file (a pipe or a device is never read)"},
    {"a link to itself", Made::linkLoop, "", 0, "the system cannot open it"},
    {"a name too long", Made::nameTooLong, "", 0, "the path is too long: at most 4095 bytes, and 255 for each name in it"},
    {"opens but cannot be read", Made::unreadable, "", 0, "it cannot be read"},
    {"empty", Made::contents, "", 1, "the file is empty; it should begin with the set name"},
    {"the set name alone", Made::contents, "Transect A\n", 2,
     "the file ends after the set name; the scale factor should follow"},
    {"scale factor a word", Made::contents, transectWith("0.000001", "micro"), 2,
     "expected the scale factor, a number, found \"micro\""},
    {"scale factor above 1", Made::contents, transectWith("0.000001", "2"), 2, "the scale factor \"2\"" + ABOVE_ONE},
    {"scale factor just above 1", Made::contents, transectWith("0.000001", "1.0000002"), 2,
     "the scale factor \"1.0000002\"" + ABOVE_ONE},
    // 0 is read as the factor; the count then meets ",000001".
    {"scale factor with a decimal comma", Made::contents, transectWith("0.000001", "0,000001"), 3,
     "expected the number of circles, a whole number from 0 to 1000, found \"0,000001\"" + COMMA_HINT},
    {"circular count a word", Made::contents, transectWith("\n2\n", "\ntwo\n"), 3,
     "expected the number of circles, a whole number from 0 to 1000, found \"two\""},
    {"elliptical count too large", Made::contents, transectWith("\n1\n40", "\n1001\n40"), 6,
     "the number of ellipses must be from 0 to 1000, found \"1001\""},
    {"rectangular count negative", Made::contents, transectWith("\n1\n30", "\n-1\n30"), 8,
     "the number of rectangles must be from 0 to 1000, found \"-1\""},
    {"circular count missing", Made::contents, "Transect A\n0.000001\n", 3,
     "the file ends where the number of circles should be"},
    {"rectangular count missing", Made::contents, transectWith("1\n30 20\n", ""), 8,
     "the file ends where the number of rectangles should be"},
    // 31 is the first diameter; ",5" stands where the second should.
    {"decimal comma in a diameter", Made::contents, transectWith("31.5", "31,5"), 5, NO_NUMBER + "\"31,5\"" + COMMA_HINT},
    {"infinity for a diameter", Made::contents, transectWith("\n28\n", "\ninf\n"), 5,
     NO_NUMBER + "\"inf\" (infinity and NaN are not measurements)"},
    {"hexadecimal axis", Made::contents, transectWith("40 25", "0x28 25"), 7,
     NO_NUMBER + "\"0x28\" (hexadecimal numbers are not read)"},
    {"exponent without digits", Made::contents, transectWith("\n28\n", "\n2.8e\n"), 5,
     NO_NUMBER + "\"2.8e\" (an exponent needs digits, as in 1e-6)"},
    {"control bytes for a side", Made::contents, transectWith("30 20", "30 \x01\x7f"), 9, NO_NUMBER + "\"\\x01\\x7f\""},
    {"a word longer than is quoted", Made::contents, transectWith("31.5", std::string(40, 'w')), 4,
     NO_NUMBER + "\"" + std::string(32, 'w') + "...\""},
    {"diameters end early", Made::contents, "Transect A\n0.000001\n2\n31.5\n", 5,
     "the file ends early: the count promised 2 diameters, 1 found"},
    {"the one diameter missing", Made::contents, "T\n1\n1\n", 4, "the file ends early: the count promised 1 diameter, 0 found"},
    {"an ellipse's last axis missing", Made::contents, "T\n1\n0\n2\n40 25\n30", 6,
     "the file ends early: the count promised 2 ellipses (4 axes), 3 found"},
    // The reader takes numbers where they stand: minor axis 1, then 30 rectangles.
    {"40 alone on the ellipse line", Made::contents, transectWith("40 25", "40"), 9,
     "the file ends early: the count promised 30 rectangles (60 sides), 1 found"},
};

// Every way a file is refused: the window's box with its first line exactly as it always
// was and the reason under it, and the report's line with the same reason after a colon.
TEST_F(ReportTest, EveryRefusalGivesTheWindowsMessageAndTheReason) {
    // Each row is checked twice: loaded in this process through the core, then given to the built
    // program.
    for (const RefusalCase& c : REFUSAL_CASES) {
        SCOPED_TRACE(c.name);
        std::string path;
        // Every path lies in the test's own folder except the unreadable one, so the rows do not
        // disturb each other.
        switch (c.made) {
            case Made::contents: path = writeFile("refused.dat", c.contents); break;
            case Made::missing: path = (dir / "missing.dat").string(); break;
            case Made::folder:
                path = (dir / "folder.dat").string();
                // The name ends in .dat but is a directory.
                fs::create_directory(path);
                break;
            case Made::fifo:
                path = (dir / "pipe.dat").string();
                // A named pipe; ASSERT stops the test if it cannot be made, since the row would
                // then test nothing.
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                break;
            case Made::linkLoop:
                path = (dir / "loop.dat").string();
                // A symbolic link that points at itself, so opening it cannot reach a file.
                fs::create_symlink(path, path);
                break;
            // A single 300-byte name, longer than the 255 bytes allowed for each name in a path.
            case Made::nameTooLong: path = (dir / std::string(300, 'n')).string(); break;
            case Made::unreadable: path = "/proc/self/mem"; break;  // reading its first page fails
        }
        // The first line of the window's message: "Cannot find file <path>" for path refusals,
        // "Data file <path>, line N" for the others.
        const std::string window = c.line == 0 ? "Cannot find file " + path : "Data file " + path + ", line " + std::to_string(c.line);

        // In process: exactly one message, its first line and the reason joined by a newline.
        auto state = makeFreshState();
        MessageRecorder recorder;
        loadFile(*state, path);
        ASSERT_EQ(recorder.messages().size(), 1u);
        EXPECT_EQ(recorder.messages()[0].text, window + "\n" + c.reason);

        // The report: exit status 1 and a single line, the first line and the reason joined by ":
        // ".
        const RunResult r = run({path});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "quorvalen-report: " + window + ": " + c.reason + "\n");
    }
}

// A path too long for the record is refused without stopping the run: the next file is still
// loaded, so a full 38-line page follows the refusal and the status is 1.
TEST_F(ReportTest, PathTooLongForTheRecordIsAFileNotFoundAndTheNextIsTaken) {
    const std::string good = twoCircles();
    // The folder prefix makes this longer still than DATA_FILE_PATH_CAPACITY + 10 bytes.
    const std::string longPath = (dir / std::string(DATA_FILE_PATH_CAPACITY + 10, 'x')).string();
    const RunResult r = run({longPath, good});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvalen-report: Cannot find file " + longPath +
                         ": the path is too long: at most 4095 bytes, and 255 for each name in it\n");
    EXPECT_EQ(splitLines(r.out).size(), 38u);
}

// W,CW,L of 600,8,16: window width, character width and line height. Each line is centred as (W -
// CW * length) / 2 and placed at a multiple of L, tab-separated before its text.
TEST_F(ReportTest, LayoutGivesPositionsForTheMetrics) {
    const std::string good = twoCircles();
    const RunResult r = run({"--layout", "600,8,16", good});
    EXPECT_EQ(r.status, 0);
    const auto lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 38u);
    // "Razizez Quorvalen" is 17 characters: (600 - 8 * 17) / 2 = 232, on row 2: 2 * 16 = 32.
    EXPECT_EQ(lines[0], "232\t32\tRazizez Quorvalen");
    EXPECT_EQ(lines[1], "256\t64\t1 file read");  // (600 - 8 * 11) / 2
    // Row 8 of the left column: 8 * 16 = 128.
    EXPECT_EQ(lines[3], "92\t128\tMean diameter =  3.000e+000");
    EXPECT_EQ(lines[12], "88\t272\tCircular");
    // The rectangular block starts a right-hand column at row 14: 14 * 16 = 224.
    EXPECT_EQ(lines[24], "431\t224\tRectangular");
    EXPECT_EQ(lines[37], "455\t448\tn = 0");  // 475 - (8 * 5) / 2: centred afresh on its own length
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // After the last tab each line is the plain page text, unchanged by the layout.
        EXPECT_EQ(lines[i].substr(lines[i].rfind('\t') + 1), TWO_CIRCLES_PAGE[i]) << "line " << i;
    }
    // The other spelling, and a narrow window with negative positions.
    const RunResult narrow = run({"--layout=0,7,10", good});
    // With W = 0, CW = 7 and L = 10: (0 - 7 * 17) / 2 = -119 / 2, truncated to -59, on row 2 * 10
    // = 20.
    EXPECT_EQ(splitLines(narrow.out)[0], "-59\t20\tRazizez Quorvalen");
}

// --clip prints one value a line, right-aligned in six characters and ended by CR LF, so each line
// is eight bytes.
TEST_F(ReportTest, ClipPrintsTheClipboardTextExactly) {
    const RunResult r = run({"--clip", oneOfEach()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The in-process load of the same file confirms three elements, which the 3 * 8 bytes below
    // rely on.
    const auto state = loadedInProcess({(dir / "each.dat").string()});
    ASSERT_EQ(state->totalElements, 3);
    // The circle first, then the ellipse and the rectangle, in micrometres.
    EXPECT_EQ(r.out.substr(0, 8), "  8.25\r\n");
    // Three shapes, one value each: 24 bytes in all.
    EXPECT_EQ(r.out.size(), 3u * 8);
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "\r\n");
}

// A clipboard refusal writes nothing to standard output and exits with 1.
TEST_F(ReportTest, ClipRefusalsGoToStandardError) {
    // 3000 shapes a file; ten of them reach the clipboard list's capacity.
    std::string big = "Big\n0.000001\n1000\n";
    // 1000 circles, then 1000 ellipses and 1000 rectangles: 3000 shapes a file.
    for (int i = 0; i < 1000; ++i) big += "50\n";
    big += "1000\n";
    for (int i = 0; i < 1000; ++i) big += "60 40\n";
    big += "1000\n";
    for (int i = 0; i < 1000; ++i) big += "30 20\n";
    const std::string bigFile = writeFile("big.dat", big);
    // Ten copies of the same file after the option: 30000 shapes in all.
    std::vector<std::string> tenBig{"--clip"};
    for (int i = 0; i < 10; ++i) tenBig.push_back(bigFile);

    const RunResult tooMany = run(tenBig);
    EXPECT_EQ(tooMany.status, 1);
    EXPECT_EQ(tooMany.out, "");
    // The tenth load's note, then the command's own refusal.
    EXPECT_EQ(tooMany.err, "quorvalen-report: Too many cells for SaveClip\nquorvalen-report: Too many cells for SaveClip\n");

    // The last file is refused, so there is no data left to copy: its refusal comes first, then
    // the command's own line.
    const RunResult noData = run({"--clip", twoCircles(), writeFile("bad.dat", "Bad scale\nmicro\n")});
    EXPECT_EQ(noData.status, 1);
    EXPECT_EQ(noData.out, "");
    EXPECT_EQ(noData.err, "quorvalen-report: Data file " + (dir / "bad.dat").string() +
                              ", line 2: expected the scale factor, a number, found \"micro\"\n"
                              "quorvalen-report: No data to copy\n");
}

// Every number in the JSON reads back to the very double the core computed.
TEST_F(ReportTest, JsonNumbersReadBackExactly) {
    // Together: 2 + 1 = 3 circles, one ellipse and one rectangle, 5 elements.
    const std::vector<std::string> files{twoCircles(), oneOfEach()};
    const RunResult r = run({"--json", files[0], files[1]});
    EXPECT_EQ(r.status, 0);
    const auto state = loadedInProcess(files);
    const struct {
        const char* name;
        double value;
    } fields[] = {
        {"narrowestDiameter", state->narrowestDiameter}, {"widestDiameter", state->widestDiameter},
        {"meanDiameter", state->meanDiameter},           {"sdDiameter", state->sdDiameter},
        {"seDiameter", state->seDiameter},               {"meanFourthDiameter", state->meanFourthDiameter},
        {"sdFourthDiameter", state->sdFourthDiameter},   {"seFourthDiameter", state->seFourthDiameter},
        {"meanCircle", state->meanCircle},               {"sdCircle", state->sdCircle},
        {"meanMajor", state->meanMajor},                 {"meanMinor", state->meanMinor},
        {"meanEccentricity", state->meanEccentricity},   {"meanRadial", state->meanRadial},
        {"meanTangential", state->meanTangential},       {"meanRadialTangential", state->meanRadialTangential},
        {"meanLong", state->meanLong},                   {"meanShort", state->meanShort},
        {"meanLongShort", state->meanLongShort},         {"sdMajor", state->sdMajor},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        const std::string key = std::string("\"") + f.name + "\": ";
        const auto at = r.out.find(key);
        ASSERT_NE(at, std::string::npos);
        const char* number = r.out.c_str() + at + key.size();
        // Non-finite results appear as JSON null, never as nan.
        if (std::isfinite(f.value)) {
            EXPECT_EQ(std::strtod(number, nullptr), f.value);
        } else {
            EXPECT_EQ(std::string(number, 4), "null");  // one shape of a kind: no SD
        }
    }
    // The counts come in this order and on these lines, each followed by a comma.
    EXPECT_NE(r.out.find("\"filesRead\": 2,\n  \"totalElements\": 5,\n  \"totalCircles\": 3,\n"
                         "  \"totalEllipses\": 1,\n  \"totalRects\": 1,\n  \"dataValid\": 1,\n"),
              std::string::npos);
    // No file was refused, so the message list is empty.
    EXPECT_NE(r.out.find("\"messages\": []\n}\n"), std::string::npos);
}

// A file refused for its scale factor, whose name holds a quote and a backslash, and a missing
// file: no data, so every count is 0 and every result null, with both refusals listed.
TEST_F(ReportTest, JsonWithoutDataHasNullsAndTheMessages) {
    // In the JSON the quote becomes \" and the backslash \\, as oddInJson spells below.
    const std::string odd = writeFile("say \"hi\"\\.dat", "Odd\n2\n");
    const RunResult r = run({"--json", odd, (dir / "gone.dat").string()});
    EXPECT_EQ(r.status, 1);
    std::string expected = "{\n";
    std::string units = "  \"units\": {\n";
    // dataValid is a flag; the other five counts are counts.
    for (const char* count : {"filesRead", "totalElements", "totalCircles", "totalEllipses", "totalRects", "dataValid"}) {
        expected += std::string("  \"") + count + "\": 0,\n";
        units += std::string("    \"") + count + "\": \"" + (std::string(count) == "dataValid" ? "flag" : "count") + "\",\n";
    }
    for (const char* result :
         {"narrowestDiameter", "widestDiameter", "meanDiameter", "sdDiameter", "seDiameter", "meanFourthDiameter",
          "sdFourthDiameter", "seFourthDiameter", "meanCircle", "sdCircle", "meanMajor", "sdMajor", "meanMinor",
          "sdMinor", "meanEccentricity", "sdEccentricity", "meanRadial", "sdRadial", "meanTangential",
          "sdTangential", "meanRadialTangential", "sdRadialTangential", "meanLong", "sdLong", "meanShort",
          "sdShort", "meanLongShort", "sdLongShort"}) {
        // Every result is null without data; the loop also builds the units object in the same
        // order.
        expected += std::string("  \"") + result + "\": null,\n";
        // Eccentricity and the side ratios are pure numbers; every other result is a length.
        const std::string name = result;
        const bool ratio = name.find("Eccentricity") != std::string::npos || name.find("RadialTangential") != std::string::npos ||
                           name.find("LongShort") != std::string::npos;
        units += "    \"" + name + "\": \"" + (ratio ? "1" : "m") + "\",\n";
    }
    const std::string escapedDir = dir.string();  // the test folder has no quote or backslash
    const std::string oddInJson = escapedDir + "/say \\\"hi\\\"\\\\.dat";
    // The key order: counts, results, filesRefused, then units, files and messages.
    expected += "  \"filesRefused\": 2,\n" + units + "    \"filesRefused\": \"count\"\n  },\n";
    expected += "  \"files\": [\n    {\"file\": \"" + oddInJson + "\", \"setName\": null, \"loaded\": false},\n" +
                "    {\"file\": \"" + escapedDir + "/gone.dat\", \"setName\": null, \"loaded\": false}\n  ],\n";
    // A file that could not be found has a null line; the refused file carries its line and the
    // reason, quotes escaped.
    expected += "  \"messages\": [\n    {\"file\": \"" + oddInJson + "\", \"text\": \"Data file " + oddInJson +
                ", line 2\", \"line\": 2, \"reason\": \"the scale factor \\\"2\\\" is above 1: it converts the measurements " +
                "to metres (0.000001 for micrometres) and must not exceed 1\"},\n    {\"file\": \"" + escapedDir +
                "/gone.dat\", \"text\": \"Cannot find file " + escapedDir +
                "/gone.dat\", \"line\": null, \"reason\": \"no such file\"}\n  ]\n}\n";
    // The whole output is compared, so any reordering of keys fails the test.
    EXPECT_EQ(r.out, expected);
}

// One CSV row per file, each loaded on its own, then an "(all files)" row of everything together:
// header + 3 files + 1 = 5 lines.
TEST_F(ReportTest, PerFileRowsStandAloneThenAllTogether) {
    const std::string first = twoCircles();
    const std::string bad = badScale();
    const std::string second = oneOfEach();
    // The refused file in the middle makes the status 1, while the other files still get full
    // rows.
    const RunResult r = run({"--per-file", first, bad, second});
    EXPECT_EQ(r.status, 1);
    const std::string reason =
        "the scale factor \"2\" is above 1: it converts the measurements to metres (0.000001 for micrometres) and "
        "must not exceed 1";
    EXPECT_EQ(r.err, "quorvalen-report: Data file " + bad + ", line 2: " + reason + "\n");  // once, not once per pass
    const auto lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[0].starts_with("file,setName,message,reason,filesRead,totalElements,totalCircles,")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(",meanLongShort,sdLongShort")) << lines[0];
    // Two circles: filesRead 1, totalElements 2, totalCircles 2, no ellipses or rectangles,
    // dataValid 1, narrowest 2, widest 4, mean 3, and SD sqrt(2) printed with all 17 significant
    // digits.
    EXPECT_TRUE(lines[1].starts_with("\"" + first + "\",\"Two circles\",\"\",\"\",1,2,2,0,0,1,2,4,3,1.4142135623730951,1,"))
        << lines[1];
    // The refused file's reason in a column of its own; its set name is not shown.
    EXPECT_EQ(lines[2], csvText(bad) + ",\"\"," + csvText("Data file " + bad + ", line 2") + "," + csvText(reason) +
                            std::string(34, ','));
    // The lone ellipse and rectangle have no SD: NA, not an empty field.
    EXPECT_NE(lines[3].find(",NA,"), std::string::npos);
    // One circle, one ellipse, one rectangle: 3 elements.
    EXPECT_TRUE(lines[3].starts_with("\"" + second + "\",\"One of each\",\"\",\"\",1,3,1,1,1,1,")) << lines[3];
    // The combined row has 2 files read, since the refused file adds nothing: 5 elements, 3
    // circles.
    EXPECT_TRUE(lines[4].starts_with("\"(all files)\",\"\",\"\",\"\",2,5,3,1,1,1,")) << lines[4];
}

// The sample a row or an entry stands for, whatever the bytes of its name: UTF-8 passes,
// Latin-1 is read as Latin-1, and a name cut at 63 bytes loses a sequence cut in two.
TEST_F(ReportTest, SetNamesInJsonAndCsvAsUtf8) {
    // Factor 1 and one circle of 50 after each name; standard error is not compared here.
    const std::string rest = "1\n1\n50\n0\n0\n";
    // 62 ASCII bytes followed by the two-byte é: a cut at 63 bytes keeps only the lead byte, which
    // is dropped.
    const std::string cut = std::string(62, 'a');
    const struct {
        std::string file;
        std::string firstLine;
        std::string inJson;
        std::string inCsv;
    } cases[] = {
        {"plain.dat", "Quercus robur B07, ring 1998\r\n", "\"Quercus robur B07, ring 1998\"", "Quercus robur B07, ring 1998"},
        {"latin1.dat", "\351chantillon ch\352ne\n", "\"\\u00e9chantillon ch\\u00eane\"", "\xC3\xA9" "chantillon ch\xC3\xAAne"},
        {"utf8.dat", "H\xC3\xAAtre \xE2\x80\x94 plot 4\n", "\"H\xC3\xAAtre \xE2\x80\x94 plot 4\"", "H\xC3\xAAtre \xE2\x80\x94 plot 4"},
        {"cut.dat", cut + "\xC3\xA9 and more\n", "\"" + cut + "\"", cut},
        {"unnamed.dat", "\n", "\"\"", ""},
        {"refused.dat", "Refused\n", "null", ""},
    };
    std::vector<std::string> files;
    std::string expectedFiles = "  \"files\": [\n";
    for (const auto& c : cases) {
        // Only refused.dat gets "2\n" after its name, a factor above 1; the others get `rest`.
        files.push_back(writeFile(c.file, c.firstLine + (c.file == "refused.dat" ? "2\n" : rest)));
        // Entries are separated by ",\n"; loaded is false only where the set name is null.
        expectedFiles += std::string(files.size() == 1 ? "" : ",\n") + "    {\"file\": \"" + files.back() +
                         "\", \"setName\": " + c.inJson + ", \"loaded\": " + (c.inJson == "null" ? "false" : "true") + "}";
    }
    expectedFiles += "\n  ],\n";

    std::vector<std::string> args{"--json"};
    args.insert(args.end(), files.begin(), files.end());
    const RunResult json = run(args);
    EXPECT_NE(json.out.find(expectedFiles), std::string::npos) << json.out;

    // The same files, now as CSV rows.
    args[0] = "--per-file";
    const auto rows = splitLines(run(args).out);
    // Header, one row per case and the combined row.
    ASSERT_EQ(rows.size(), std::size(cases) + 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].file);
        EXPECT_TRUE(rows[i + 1].starts_with(csvText(files[i]) + "," + csvText(cases[i].inCsv) + ",")) << rows[i + 1];
    }
}

// Values in micrometres or pixels with a factor of 1 are a million times too large as
// metres: the report says so once per file, on standard error, and nothing else changes.
TEST_F(ReportTest, WarnsOnceOfAFileThatLooksUnscaled) {
    // The warning needs factor 1 and every value above 1, and a file of at least one shape.
    const struct {
        const char* name;
        std::string contents;
        bool warns;
    } cases[] = {
        {"factor 1, every value above 1", "S\n1\n1\n31.5\n1\n40 25\n1\n30 20\n", true},
        {"factor 1.00000005, stored as 1", "S\n1.00000005\n1\n31.5\n0\n0\n", true},
        {"a diameter of exactly 1", "S\n1\n2\n31.5\n1\n0\n0\n", false},
        {"a minor axis below 1", "S\n1\n0\n1\n40 0.5\n0\n", false},
        {"a tangential side below 1", "S\n1\n0\n0\n1\n30 0.5\n", false},
        {"factor 0.000001", "S\n0.000001\n1\n31.5\n0\n0\n", false},
        {"factor 1 without shapes", "S\n1\n0\n0\n0\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile("f.dat", c.contents);
        // --per-file loads every file twice: once alone, once into the whole.
        const RunResult r = run({"--per-file", path});
        // A warning leaves the status at 0.
        EXPECT_EQ(r.status, 0);
        // One line, although --per-file loads the file twice.
        EXPECT_EQ(r.err, c.warns ? "quorvalen-report: warning: " + path +
                                       " looks unscaled: its scale factor is 1 and every value is above 1, so "
                                       "micrometres or pixels are taken as metres (a factor of 0.000001 converts "
                                       "micrometres)\n"
                                 : "");
    }
}

// Files read on several threads give every output, the messages and the exit status of
// the one-thread run, byte for byte: refused files at the start, in the middle and at
// the end, and enough shapes for the clipboard list to fill up (its note from the
// eleventh big file on, and --clip refused) or not (--clip prints the values).
TEST_F(ReportTest, EveryNumberOfThreadsGivesTheOneThreadOutput) {
    // 3000 shapes, with values that vary so that any reordering would change the results.
    std::string big = "Big\n0.000001\n1000\n";
    for (int i = 0; i < 1000; ++i) big += std::to_string(20 + i % 300) + ".5\n";
    big += "1000\n";
    for (int i = 0; i < 1000; ++i) big += std::to_string(10 + i % 90) + " " + std::to_string(40 + i % 50) + "\n";
    big += "1000\n";
    for (int i = 0; i < 1000; ++i) big += std::to_string(30 + i % 70) + ".25 " + std::to_string(25 + i % 60) + "\n";
    const std::string bigFile = writeFile("big.dat", big);
    const std::string refusedStart = badScale();
    const std::string refusedMiddle = writeFile("middle.dat", "Middle\n0.5\n2\n1\nx\n");
    // Two rectangles promised, one pair given.
    const std::string refusedEnd = writeFile("end.dat", "End\n0.5\n0\n1\n3 4\n2\n1 2\n");
    const std::string small = oneOfEach();
    std::vector<std::string> full = {refusedStart, small};
    // Index 6 is the refused file, so 11 big files, 33000 shapes: enough to fill the clipboard
    // list.
    for (int i = 0; i < 12; ++i) full.push_back(i == 6 ? refusedMiddle : bigFile);
    full.insert(full.end(), {(dir / "missing.dat").string(), twoCircles(), refusedEnd});
    // Two big files, 6000 shapes: --clip prints the values.
    std::vector<std::string> fits = {refusedStart, small, bigFile, refusedMiddle, bigFile, twoCircles(), refusedEnd};
    const std::vector<std::vector<std::string>> modes = {{}, {"--layout", "640,8,16"}, {"--clip"}, {"--json"}, {"--per-file"}};
    for (const auto* files : {&full, &fits}) {
        for (const auto& mode : modes) {
            std::vector<std::string> args = mode;
            args.insert(args.end(), files->begin(), files->end());
            // "-j" "1" go first so that args[1] holds the thread count and can be changed in place
            // below.
            args.insert(args.begin(), {"-j", "1"});
            const RunResult one = run(args);
            // Two and three threads, and one more thread than files.
            for (const std::size_t threads : {std::size_t{2}, std::size_t{3}, files->size() + 1}) {
                SCOPED_TRACE((mode.empty() ? "page" : mode[0]) + " on " + std::to_string(files->size()) + " files, -j " +
                             std::to_string(threads));
                args[1] = std::to_string(threads);
                const RunResult many = run(args);
                EXPECT_EQ(many.status, one.status);
                EXPECT_EQ(many.out, one.out);
                EXPECT_EQ(many.err, one.err);
            }
        }
    }
}

// Usage errors exit with 2, print nothing on standard output, and give one line on standard error
// ending in the --help hint.
TEST_F(ReportTest, UsageErrorsExitWithTwoAndAHint) {
    const std::string good = twoCircles();
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "quorvalen-report: no data file given (try 'quorvalen-report --help')\n"},
        {{"--json"}, "quorvalen-report: no data file given (try 'quorvalen-report --help')\n"},
        {{"--bogus", good}, "quorvalen-report: unknown option '--bogus' (try 'quorvalen-report --help')\n"},
        {{"--json=1", good}, "quorvalen-report: unknown option '--json=1' (try 'quorvalen-report --help')\n"},
        {{good, "--layout"}, "quorvalen-report: option '--layout' needs W,CW,L (try 'quorvalen-report --help')\n"},
        {{"--layout", "600,8", good}, "quorvalen-report: '600,8' is not W,CW,L (try 'quorvalen-report --help')\n"},
        {{"--layout", "6x0,8,16", good},
         "quorvalen-report: '6x0,8,16' is not W,CW,L (try 'quorvalen-report --help')\n"},
        {{"-j", "0", good}, "quorvalen-report: '0' is not a number of threads from 1 to 1024 (try 'quorvalen-report --help')\n"},
        {{"--jobs=2x", good}, "quorvalen-report: '2x' is not a number of threads from 1 to 1024 (try 'quorvalen-report --help')\n"},
        {{"-j1025", good}, "quorvalen-report: '1025' is not a number of threads from 1 to 1024 (try 'quorvalen-report --help')\n"},
        {{good, "-j"}, "quorvalen-report: option '-j' needs a number of threads (try 'quorvalen-report --help')\n"},
        {{"--clip", "--json", good},
         "quorvalen-report: only one of --layout, --clip, --json, --per-file may be given (try 'quorvalen-report "
         "--help')\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(ReportTest, HelpAndEndOfOptions) {
    // The usage line is 41 bytes, newline included.
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, 41), "Usage: quorvalen-report [OPTION] FILE...\n");
    EXPECT_EQ(run({"-h"}).out, help.out);
    const RunResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("quorvalen-report (Quorvalen) ") + QUORVALEN_VERSION + "\n");

    // After "--" a name that starts with a dash is a file.
    fs::copy_file(twoCircles(), dir / "-dash.dat");
    // A relative name; without "--" it would be taken as an option.
    const std::string dashed = "-dash.dat";
    std::error_code ignored;
    const fs::path before = fs::current_path();
    // The file is given relative to dir, so the test moves into dir for the run.
    fs::current_path(dir);
    const RunResult r = run({"--", dashed});
    // The non-throwing overload: a failure to move back does not throw here.
    fs::current_path(before, ignored);
    EXPECT_EQ(r.status, 0);
    // A full 38-line page shows the dashed name was read as a file.
    EXPECT_EQ(splitLines(r.out).size(), 38u);
}

}  // namespace
