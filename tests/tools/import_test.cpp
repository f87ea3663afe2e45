// quorvalen-import end to end: Results tables written here are imported, the data files
// read back through quorvalen-report, and every refusal checked to leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "quorvalen_version.h"
#include "tests/tools/tool_test_support.h"

namespace {

namespace fs = std::filesystem;

// A Results table as ImageJ's Analyze Particles writes it with "Fit ellipse": the row
// number under a blank heading, a few measurements, and the axes in the image's unit.
struct Particle {
    // Both axes are kept as text, so a case can put any spelling ("1.5E1", ".25", "7.25e+0") into
    // the table exactly as written.
    std::string major;
    std::string minor;
};

// Builds a Results table in which only the axes vary: a blank first heading, then Area, Mean,
// Major, Minor and Angle, with every row numbered from 1 and fixed Area, Mean and Angle. The
// separator and line end are parameters, so the same particles can be written as CSV, tab or
// semicolon text with LF or CR LF endings. For example, one particle {"40.125", "20.5"} with the
// defaults gives " ,Area,Mean,Major,Minor,Angle\n1,12.5,255,40.125,20.5,87.3\n".
std::string resultsTable(const std::vector<Particle>& particles, char separator = ',', const std::string& lineEnd = "\n") {
    // The separator as a one-character string, so it can be joined with the + operator.
    const std::string s(1, separator);
    std::string text = " " + s + "Area" + s + "Mean" + s + "Major" + s + "Minor" + s + "Angle" + lineEnd;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        // Each row takes the number i + 1, so rows count from 1, as ImageJ numbers them.
        text += std::to_string(i + 1) + s + "12.5" + s + "255" + s + particles[i].major + s + particles[i].minor + s + "87.3" +
                lineEnd;
    }
    // The last row also ends with lineEnd, so the table never ends in a blank line.
    return text;
}

// Axes as ImageJ writes them, three decimals, and the other ways a number may be written.
const std::vector<Particle> SAMPLE = {
    {"40.125", "20.5"}, {"30", "30"}, {"152.731", "98.046"}, {"1.5E1", "7.25e+0"}, {"0.333", ".25"}, {"61.2", "60.9"},
};

// n particles of different sizes, to be told apart after a split.
std::vector<Particle> manyParticles(int n) {
    // Major runs 20.5, 21.5, … 319.5 and then repeats every 300 particles, while Minor cycles 10
    // to 16. For example, i = 305 gives {"25.5", "13"}. No two particles within 300 of each other
    // share a Major, so a particle that moved across a split would be noticed.
    std::vector<Particle> particles;
    for (int i = 0; i < n; ++i) particles.push_back({std::to_string(20 + i % 300) + ".5", std::to_string(10 + i % 7)});
    return particles;
}

// The axis as the report gives it: the number of the data file, as a 32-bit value, times
// the scale factor, rounded to 32 bits.
float scaledAxis(const std::string& text, const char* scaleFactor) {
    // The axis and the scale factor both go through strtof, so each carries float rounding. Their
    // product is formed in double and rounded once to float. The callers compare with exact
    // equality, so this order of rounding must match the report's.
    return static_cast<float>(static_cast<double>(std::strtof(text.c_str(), nullptr)) *
                              static_cast<double>(std::strtof(scaleFactor, nullptr)));
}

// The fixture runs quorvalen-import through ToolTest's run and quorvalen-import's data files
// through report. Each test clears or creates dir / "out" itself before every case.
class ImportTest : public ToolTest {
protected:
    ImportTest() : ToolTest(QUORVALEN_IMPORT_PATH, "import-test") {}

    // This uses the same runProgram helper as run, but points it at the report program, so tests
    // get its status, stdout and stderr as a RunResult.
    RunResult report(std::vector<std::string> args) { return runProgram(QUORVALEN_REPORT_PATH, args); }

    // Every file of the folder, by name.
    std::vector<std::string> filesIn(const fs::path& folder) {
        // This holds bare names and not paths, and it lists anything in the folder, so a stray
        // temporary file or subfolder makes a comparison fail.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        // Sorting makes the result independent of directory order, so it can be compared with a
        // fixed list, and it matches the order of a shell glob.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The axis pairs, in order, that --per-conduit gives for the files.
    std::vector<std::pair<std::string, std::string>> axesOf(const std::vector<std::string>& files) {
        // --per-conduit makes the report print one row for each ellipse, after a header line.
        std::vector<std::string> args{"--per-conduit"};
        args.insert(args.end(), files.begin(), files.end());
        const RunResult r = report(args);
        // This is EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in
        // functions that return void.
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::pair<std::string, std::string>> axes;
        const auto lines = splitLines(r.out);
        // The loop starts at 1 to skip the report's header row.
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const auto fields = csvFields(lines[i]);
            // Field 2 names the shape, and fields 5 and 6 hold its two axes as text. These indices
            // follow the report's column layout.
            EXPECT_EQ(fields[2], "ellipse");
            axes.emplace_back(fields[5], fields[6]);
        }
        return axes;
    }
};

// From the table through the import and the report: every axis pair comes back as the
// data file's reader scales it, in every way a table may be written.
TEST_F(ImportTest, RoundTripGivesBackEveryAxisPair) {
    // The byte order mark goes before a CR LF table in the third case, to check that both are
    // accepted together.
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        std::string table;
        std::string unit;
        const char* scaleFactor;
    } cases[] = {
        {"CSV in um", resultsTable(SAMPLE), "um", "0.000001"},
        {"tab-separated in mm", resultsTable(SAMPLE, '\t'), "mm", "0.001"},
        {"CR LF and a byte order mark, in m", bom + resultsTable(SAMPLE, ',', "\r\n"), "m", "1"},
        {"semicolons, in um", resultsTable(SAMPLE, ';'), "\xC2\xB5m", "0.000001"},
        {"a quoted label with a comma and a blank line",
         "\"Label\",Major,Minor\n\"img, slice 1\",40.125,20.5\n\n\"img \"\"2\"\"\",30,30\n", "um", "0.000001"},
    };
    // Every case starts from an empty output folder, so a data file left by an earlier case cannot
    // satisfy this one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        const std::string table = writeFile("Results.csv", c.table);
        // Passing --unit and --output as separate arguments covers the two-argument form. Other
        // tests use the --opt=value form.
        const RunResult r = run({"--unit", c.unit, "--output", (dir / "out").string(), table});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string written = (dir / "out" / "Results.dat").string();
        // On success, stdout lists each written data file on its own line and nothing else.
        EXPECT_EQ(r.out, written + "\n");
        EXPECT_EQ(r.err, "");
        // The data file starts with the table's stem, then the scale factor to metres as text,
        // then a 0. The mm case must write "0.001", and both spellings of micrometre must write
        // "0.000001".
        EXPECT_TRUE(readWhole(written).starts_with(std::string("Results\n") + c.scaleFactor + "\n0\n"));
        const auto axes = axesOf({written});
        // The quoted-label table holds only two particles, 40.125/20.5 and 30/30, which are
        // SAMPLE's first two. So the same SAMPLE indices apply, and the blank line between the
        // rows must not count as a particle.
        const std::size_t expected = c.table.starts_with("\"Label\"") ? 2 : SAMPLE.size();
        ASSERT_EQ(axes.size(), expected);
        for (std::size_t i = 0; i < axes.size(); ++i) {
            // The axes are compared as floats, not as text, because the report's decimal form can
            // differ from the input's. For example, "1.5E1" in um is expected to equal 15 ×
            // 0.000001 rounded as scaledAxis does.
            EXPECT_EQ(std::strtof(axes[i].first.c_str(), nullptr), scaledAxis(SAMPLE[i].major, c.scaleFactor)) << i;
            EXPECT_EQ(std::strtof(axes[i].second.c_str(), nullptr), scaledAxis(SAMPLE[i].minor, c.scaleFactor)) << i;
        }
    }
}

// At most 1000 ellipses a file: a larger table is split, and the files opened together
// hold every particle, in the table's order.
TEST_F(ImportTest, SplitsAtAThousandParticlesAndDropsNone) {
    // 1000 is the boundary: exactly 1000 stays one unnumbered file, and 1001 gives two parts with
    // two-digit numbers. 2500 particles fill two parts of 1000 and leave 500 for the third.
    const struct {
        int particles;
        std::vector<std::string> files;
        std::vector<int> counts;
    } cases[] = {
        {1000, {"Big.dat"}, {1000}},
        {1001, {"Big-01.dat", "Big-02.dat"}, {1000, 1}},
        {2500, {"Big-01.dat", "Big-02.dat", "Big-03.dat"}, {1000, 1000, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.particles);
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        const std::vector<Particle> particles = manyParticles(c.particles);
        // --name Big replaces the table's own stem "table" in the file names and the first line.
        // The = forms of --unit and --output are used here.
        const RunResult r = run({"--unit=um", "--name", "Big", "--output=" + (dir / "out").string(),
                                 writeFile("table.txt", resultsTable(particles, '\t'))});
        ASSERT_EQ(r.status, 0) << r.err;
        // Exact equality also proves that no temporary or extra file was left in the folder.
        ASSERT_EQ(filesIn(dir / "out"), c.files);
        std::vector<std::string> paths;
        std::string listed;
        for (std::size_t k = 0; k < c.files.size(); ++k) {
            paths.push_back((dir / "out" / c.files[k]).string());
            listed += paths.back() + "\n";
            const auto lines = splitLines(readWhole(paths.back()));
            // Each part has four lines before its ellipses and one after, so the 1001 case expects
            // 1005 lines in Big-01.dat and 6 in Big-02.dat.
            ASSERT_EQ(lines.size(), 5u + static_cast<std::size_t>(c.counts[k]));
            EXPECT_EQ(lines[0], "Big");
            EXPECT_EQ(lines[3], std::to_string(c.counts[k]));
        }
        // Stdout lists the parts in number order, which is also the table's order.
        EXPECT_EQ(r.out, listed);
        const auto axes = axesOf(paths);
        ASSERT_EQ(axes.size(), particles.size());
        // A stride of 97 samples indices spread across every part, at varying offsets within each,
        // so a reordered or shifted block shows as a wrong Major.
        for (std::size_t i = 0; i < axes.size(); i += 97) {
            EXPECT_EQ(std::strtof(axes[i].first.c_str(), nullptr), scaledAxis(particles[i].major, "0.000001")) << i;
        }
        // The last particle is checked on its own, because the stride need not land on it.
        EXPECT_EQ(std::strtof(axes.back().first.c_str(), nullptr), scaledAxis(particles.back().major, "0.000001"));
    }
}

// A table that cannot be imported says why, in one line, and nothing is written.
TEST_F(ImportTest, BadTablesStopWithTheirLineAndWriteNothing) {
    // Only bad values in a row carry this hint. A short row, missing columns or an empty file
    // cannot be skipped, so their expected messages end without it.
    const std::string SKIP_HINT = " (--skip-invalid leaves such rows out)";
    // This table has position columns but neither axis column, so the tool must name every column
    // it did find.
    const std::string noColumns = " ,Area,Mean,X,Y\n1,2,3,4,5\n";
    const struct {
        const char* name;
        std::string table;  // empty: the table is a folder
        std::string err;    // after "quorvalen-import: <table>"
    } cases[] = {
        {"a word for an axis", "Major,Minor\n40,20\n30,abc\n", ", line 3 (particle 2): the Minor axis \"abc\" is not a number" + SKIP_HINT},
        {"a row without its axes", " ,Area,Major,Minor\n1,5,40,20\n2,5\n",
         ", line 3: the row has 2 of 4 fields: the table may have been cut short"},
        {"an empty axis", "Major\tMinor\n40\t\n", ", line 2 (particle 1): no Minor axis" + SKIP_HINT},
        {"a decimal comma", "Major\tMinor\n40,5\t20\n",
         ", line 2 (particle 1): the Major axis \"40,5\" is not a number (a decimal comma? numbers use a point)"},
        {"NaN", "Major,Minor\n40,20\n\n7,NaN\n", ", line 4 (particle 2): the Minor axis \"NaN\" is not a number" + SKIP_HINT},
        {"no axis columns", noColumns,
         " has no Major and Minor columns (its columns: \"\", \"Area\", \"Mean\", \"X\", \"Y\"); tick \"Fit ellipse\" in "
         "Analyze > Set Measurements before Analyze Particles"},
        {"no Minor column", "Major,minor\n1,2\n",
         " has no Minor column (its columns: \"Major\", \"minor\"); tick \"Fit ellipse\" in Analyze > Set Measurements "
         "before Analyze Particles"},
        {"both axes named otherwise", "id,MAJOR,minor\n1,2,1\n",
         " has no Major and Minor columns (its columns: \"id\", \"MAJOR\", \"minor\"); if \"MAJOR\" and \"minor\" hold "
         "the fitted ellipse's full axes, rename them Major and Minor"},
        {"two columns might be the major axis", "MajorMean,MajorSD,Minor_len\n2,0.1,1\n",
         " has no Major and Minor columns (its columns: \"MajorMean\", \"MajorSD\", \"Minor_len\"); tick \"Fit ellipse\" in "
         "Analyze > Set Measurements before Analyze Particles"},
        {"empty", "", " is empty: a Results table begins with its header row"},
        {"a header alone", "Major,Minor\n", " holds no particle: a header and no row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        const std::string table = writeFile("Results.csv", c.table);
        const RunResult r = run({"--unit", "um", "--output", (dir / "out").string(), table});
        // A table the tool cannot use exits with 1. Usage errors exit with 2, as
        // UsageErrorsExitWithTwo checks.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "quorvalen-import: " + table + c.err + "\n");
        // Even a refusal found late must leave the output folder empty.
        EXPECT_TRUE(filesIn(dir / "out").empty());
    }
    // No --output is given here, because the run stops at reading, before any output folder is
    // used.
    const RunResult missing = run({"--unit", "um", (dir / "gone.csv").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "quorvalen-import: cannot read " + (dir / "gone.csv").string() + ": no such file\n");
    // The test folder itself is passed as the table, to get the folder-specific message.
    const RunResult folder = run({"--unit", "um", dir.string()});
    EXPECT_EQ(folder.err, "quorvalen-import: cannot read " + dir.string() + ": it is a folder\n");
}

// Tables shaped as ImageJ writes them, and as they come back from the spreadsheets and
// file transfers they pass through: each imports to exactly these ellipses with exactly
// these words on standard error, or is refused with them and nothing written.
TEST_F(ImportTest, RealShapedTablesImportOrSayWhy) {
    // These tables are read from the source tree, so this test depends on those fixture files
    // existing.
    const fs::path tables = fs::path(QUORVALEN_SOURCE_DIR) / "tests" / "tools" / "tables";
    const std::string analyzed = readWhole(tables / "analyze-particles.csv");
    const std::string summarized = readWhole(tables / "summarized-with-labels.xls");
    // Each line is one ellipse as the data file holds it: Major, a space, then Minor, with the
    // digits exactly as the table writes them.
    const std::string analyzedPairs = "24.517 21.412\n43.903 34.904\n11.473 9.668\n31.688 26.488\n";
    const std::string summarizedPairs = "0.638 0.567\n0.531 0.467\n0.497 0.443\n";
    // Mean and SD rows are added under the row-label column, so the tool must recognise the
    // summary rows by that first field and count 2 of them.
    const std::string summaryInRowLabels =
        analyzed + "Mean,590.551,255,255,255,146.943,42.838,27.895,23.118,103.640,0.875,1.197,0.837,0.938\n" +
        "SD,476.331,0,0,0,78.140,25.372,13.539,10.787,68.848,0.023,0.047,0.034,0.011\n";
    const std::string header = " ,Area,Major,Minor\n";
    std::string manyBad = header;
    for (int i = 1; i <= 13; ++i) manyBad += std::to_string(i) + ",5,0,1\n";
    manyBad += "14,5,3,2\n";
    const std::string skipped = "quorvalen-import: skipped ";
    const std::string hint = " (--skip-invalid leaves such rows out)\n";
    const std::string saveAsCsv = ": save the Results table as CSV (in ImageJ, File > Save As in the Results window; in "
                                  "a spreadsheet, Save As > CSV)\n";
    const struct {
        const char* name;
        std::string table;
        std::vector<std::string> args;  // before the table
        // The expected data file is built from scaleFactor and pairs, so scaleFactor is the
        // written text, for example "0.5e-6" and not "5e-7".
        std::string scaleFactor;        // empty: refused, nothing written
        std::string pairs;              // the ellipses written
        std::string err;                // "T" stands for the table's path
    } cases[] = {
        {"Analyze Particles as saved", analyzed, {"--unit", "um"}, "0.000001", analyzedPairs, ""},
        {"summary rows in the Label column", summarized, {"--unit", "um"}, "0.000001", summarizedPairs,
         skipped + "4 summary rows (Mean, SD, Min, Max): they are not particles\n"},
        {"summary rows in the row-label column", summaryInRowLabels, {"--unit", "um"}, "0.000001", analyzedPairs,
         skipped + "2 summary rows (Mean, SD, Min, Max): they are not particles\n"},
        {"cut inside the Minor value", analyzed + "5,95.200,255,255,255,10.112,20.218,12.307,11.", {"--unit", "um"}, "",
         "", "quorvalen-import: T, line 6: the row has 9 of 14 fields: the table may have been cut short\n"},
        {"cut after Minor", analyzed + "5,95.200,255,255,255,10.112,20.218,12.307,11.473,3.1\n", {"--unit", "um"}, "",
         "", "quorvalen-import: T, line 6: the row has 10 of 14 fields: the table may have been cut short\n"},
        {"blank lines first and between", "\n \n" + header + "1,5,40,20\n\n\t\n2,5,30,10\n", {"--unit", "um"},
         "0.000001", "40 20\n30 10\n", ""},
        {"CR line ends", " ,Area,Major,Minor\r1,5,40,20\r2,5,30,10\r", {"--unit", "um"}, "0.000001", "40 20\n30 10\n", ""},
        {"CR LF and a blank last line", " ,Area,Major,Minor\r\n1,5,40,20\r\n\r\n", {"--unit", "um"}, "0.000001",
         "40 20\n", ""},
        {"a bad row counts CR lines", " ,Area,Major,Minor\r1,5,40,20\r\r2,5,x,10\r", {"--unit", "um"}, "", "",
         "quorvalen-import: T, line 4 (particle 2): the Major axis \"x\" is not a number" + hint},
        {"no header", analyzed.substr(analyzed.find('\n') + 1), {"--unit", "um"}, "", "",
         "quorvalen-import: T, line 1: the first line holds numbers, not column names: save the table with its "
         "headers (in ImageJ, tick \"Save column headers\" in Edit > Options > Input/Output)\n"},
        {"an .xlsx workbook", std::string("PK\x03\x04\x14\x00\x06\x00", 8) + "[Content_Types].xml", {"--unit", "um"}, "",
         "", "quorvalen-import: T is a spreadsheet workbook, not a text table" + saveAsCsv},
        {"Excel's binary .xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00", 10), {"--unit", "um"}, "", "",
         "quorvalen-import: T is a spreadsheet workbook, not a text table" + saveAsCsv},
        {"UTF-16 text", std::string("\xFF\xFE M\x00" "a\x00j\x00", 8), {"--unit", "um"}, "", "",
         "quorvalen-import: T is not a text table (it holds binary bytes)" + saveAsCsv},
        {"control bytes in a column name", "Area\vX,Y\n1,2\n", {"--unit", "um"}, "", "",
         "quorvalen-import: T has no Major and Minor columns (its columns: \"Area\\x0BX\", \"Y\"); tick \"Fit "
         "ellipse\" in Analyze > Set Measurements before Analyze Particles\n"},
        {"only summary rows", header + "Mean,5,40,20\nSD,0,1,1\n", {"--unit", "um"}, "", "",
         "quorvalen-import: T holds no particle: every row was left out (2 summary, 0 invalid)\n"},
        {"nm", analyzed, {"--unit", "nm"}, "0.000000001", analyzedPairs, ""},
        {"\xC2\xB5m as ImageJ writes it", analyzed, {"--unit", "\xC2\xB5m"}, "0.000001", analyzedPairs, ""},
        {"MICRON in capitals", analyzed, {"--unit", "MICRON"}, "0.000001", analyzedPairs, ""},
        {"pixels of 0.5 um", analyzed, {"--unit", "px", "--pixel-size", "0.5um"}, "0.5e-6", analyzedPairs, ""},
        {"pixels of 2.5e1 nm", analyzed, {"--unit=PX", "--pixel-size=2.5e1NM"}, "2.5e-8", analyzedPairs, ""},
        {"a zero axis", header + "1,5,40,20\n2,5,0,3\n", {"--unit", "um"}, "", "",
         "quorvalen-import: T, line 3 (particle 2): the Major axis \"0\" is zero or negative" + hint},
        {"a negative axis", header + "1,5,40,-0.000\n", {"--unit", "um"}, "", "",
         "quorvalen-import: T, line 2 (particle 1): the Minor axis \"-0.000\" is zero or negative" + hint},
        {"an axis lost at 32 bits", header + "1,5,1e-45,1e-45\n", {"--unit", "um"}, "", "",
         "quorvalen-import: T, line 2 (particle 1): the Major axis \"1e-45\" is 0 or infinite once scaled to metres "
         "as a 32-bit value" + hint},
        {"--skip-invalid: missing, not numbers, zero, negative",
         header + "1,5,40,20\n2,5,,3\n3,5,NaN,3\n4,5,0,3\n5,5,2,-1\n6,5,30,10\n", {"--unit", "um", "--skip-invalid"},
         "0.000001", "40 20\n30 10\n",
         skipped + "4 rows with an axis missing, not a number, zero or negative: lines 3, 4, 5 and 6\n"},
        {"--skip-invalid names the first ten", manyBad, {"--unit", "um", "--skip-invalid"}, "0.000001", "3 2\n",
         skipped + "13 rows with an axis missing, not a number, zero or negative: lines 2, 3, 4, 5, 6, 7, 8, 9, 10, "
                   "11 and 3 more\n"},
        {"--skip-invalid keeps refusing a cut table", header + "1,5,40,20\n2,5", {"--unit", "um", "--skip-invalid"}, "",
         "", "quorvalen-import: T, line 3: the row has 2 of 4 fields: the table may have been cut short\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        const std::string table = writeFile("Results.csv", c.table);
        std::vector<std::string> args = c.args;
        // The options come first, then --output and the table last, as the usage line puts TABLE
        // at the end.
        args.insert(args.end(), {"--output", (dir / "out").string(), table});
        const RunResult r = run(args);
        std::string err = c.err;
        for (std::size_t at; (at = err.find(": T")) != std::string::npos;) err.replace(at + 2, 1, table);
        EXPECT_EQ(r.err, err);
        // A refused case must still write its exact message, exit with 1 and leave the folder
        // empty.
        if (c.scaleFactor.empty()) {
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(filesIn(dir / "out").empty());
            continue;
        }
        ASSERT_EQ(r.status, 0);
        // Each ellipse in pairs ends with a newline, so counting newlines gives the count line the
        // data file must hold.
        const auto count = std::count(c.pairs.begin(), c.pairs.end(), '\n');
        // The whole file is compared: the stem, the scale factor, 0 circles, the count, the
        // ellipses, and a closing 0.
        EXPECT_EQ(readWhole(dir / "out" / "Results.dat"),
                  "Results\n" + c.scaleFactor + "\n0\n" + std::to_string(count) + "\n" + c.pairs + "0\n");
    }
}

// Tables that other labs saved and published, most by their own ImageJ or Fiji
// (tests/fixtures/real, SOURCES.md says whose): each imports to the particles a scientist counts in it, the
// first and last written exactly as the table writes them, or is refused in words that
// say what to do. The counts and axes were read off the tables with Python's csv module
// (tests/fixtures/real/expected_figures.py).
TEST_F(ImportTest, TablesFromOtherLabsImportAsWritten) {
    // These tables are read in place from the fixtures and never copied, so the messages carry
    // their real paths.
    const fs::path real = fs::path(QUORVALEN_SOURCE_DIR) / "tests" / "fixtures" / "real";
    const std::string fitEllipse = "; tick \"Fit ellipse\" in Analyze > Set Measurements before Analyze Particles\n";
    const struct {
        const char* table;
        std::vector<std::string> args;  // before the table
        std::size_t particles;          // 0: refused, nothing written
        const char* scaleFactor;
        const char* first;              // the first and last ellipse of the data file
        const char* last;
        std::string err;                // "T" stands for the table's path
    } cases[] = {
        // Semicolons, and cells emptied for a data-cleaning lesson: particle 3 has no Minor
        // axis, particle 5 no Major.
        {"blobs-semicolons-with-gaps.csv", {"--unit", "px", "--pixel-size", "1um"}, 0, "", "", "",
         "quorvalen-import: T, line 4 (particle 3): no Minor axis (--skip-invalid leaves such rows out)\n"},
        {"blobs-semicolons-with-gaps.csv", {"--unit", "px", "--pixel-size", "1um", "--skip-invalid"}, 18, "1e-6",
         "5.987 3.828", "3.975 3.203",
         "quorvalen-import: skipped 2 rows with an axis missing, not a number, zero or negative: lines 4 and 6\n"},
        // Measured without "Fit ellipse": a CSV with empty row numbers, and a tab-separated .xls.
        {"inclusion-bodies-no-ellipse.csv", {"--unit", "um"}, 0, "", "", "",
         "quorvalen-import: T has no Major and Minor columns (its columns: \"\", \"Label\", \"Area\", \"Mean\", \"Min\", "
         "\"Max\", \"X\", \"Y\", \"IntDen\", \"RawIntDen\", \"Slice\", \"Frame\", \"Background\")" + fitEllipse},
        {"insects-area-only.xls", {"--unit", "um"}, 0, "", "", "",
         "quorvalen-import: T has no Major and Minor columns (its columns: \"\", \"Area\", \"Mean\", \"Min\", \"Max\")" +
             fitEllipse},
        // Not ImageJ's: region properties from Python, the axes under their own names.
        {"nuclei-regionprops.csv", {"--unit", "um"}, 0, "", "", "",
         "quorvalen-import: T has no Major and Minor columns (its columns: \"area\", \"intensity_mean\", "
         "\"major_axis_length\", \"minor_axis_length\", \"aspect_ratio\"); if \"major_axis_length\" and "
         "\"minor_axis_length\" hold the fitted ellipse's full axes, rename them Major and Minor\n"},
    };
    for (const auto& c : cases) {
        // Both blobs cases use the same table, so the trace adds --skip-invalid when it is the
        // last argument to tell them apart.
        SCOPED_TRACE(std::string(c.table) + (c.args.back() == "--skip-invalid" ? " --skip-invalid" : ""));
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        const std::string table = (real / c.table).string();
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--output", (dir / "out").string(), table});
        const RunResult r = run(args);
        std::string err = c.err;
        // Only the first ": T" is replaced, because each of these messages names the table once.
        if (const std::size_t at = err.find(": T"); at != std::string::npos) err.replace(at + 2, 1, table);
        EXPECT_EQ(r.err, err);
        if (c.particles == 0) {
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(filesIn(dir / "out").empty());
            continue;
        }
        ASSERT_EQ(r.status, 0);
        // The data file is named after the table's stem, and its first line holds that stem.
        const std::string name = fs::path(c.table).stem().string();
        const std::string written = (dir / "out" / (name + ".dat")).string();
        EXPECT_EQ(r.out, written + "\n");
        const auto lines = splitLines(readWhole(written));
        // Four header lines, one line per particle and a closing line give particles + 5 lines.
        ASSERT_EQ(lines.size(), c.particles + 5);
        EXPECT_EQ(lines[0], name);
        EXPECT_EQ(lines[1], c.scaleFactor);
        EXPECT_EQ(lines[2], "0");  // no circles
        EXPECT_EQ(lines[3], std::to_string(c.particles));
        EXPECT_EQ(lines[4], c.first);
        EXPECT_EQ(lines[3 + c.particles], c.last);
        EXPECT_EQ(lines.back(), "0");  // no rectangles
        EXPECT_EQ(axesOf({written}).size(), c.particles);  // the report reads every one
    }
}

// Parts are numbered to sort in the table's order, and parts of an earlier import that
// this one does not replace are named, so that NAME-*.dat does not mix two imports.
TEST_F(ImportTest, PartsSortAndEarlierPartsAreNamed) {
    // 2001 particles make three parts of 1000, 1000 and 1.
    const std::string table = writeFile("Stem.txt", resultsTable(manyParticles(2001), '\t'));
    fs::create_directory(dir / "out");
    const std::string out = (dir / "out").string();
    // Stem-1, Stem-2, Stem-10 and Stem.dat are shaped like this import's file names, while
    // Stem-old.dat and Stems-1.dat are not. The expected warning names only the first four.
    for (const char* earlier : {"Stem-1.dat", "Stem-2.dat", "Stem-10.dat", "Stem.dat", "Stem-old.dat", "Stems-1.dat"})
        writeFile("out/" + std::string(earlier), "kept\n");
    // --force is not given, yet the run succeeds, because none of the new names Stem-01 to Stem-03
    // exists yet.
    const RunResult r = run({"--unit", "um", "--output", out, table});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, out + "/Stem-01.dat\n" + out + "/Stem-02.dat\n" + out + "/Stem-03.dat\n");
    // The names are listed in byte order. Stem-1 comes before Stem-10, which comes before Stem-2,
    // which comes before Stem.dat, because '-' sorts before '.'.
    EXPECT_EQ(r.err, "quorvalen-import: warning: " + out + "/Stem-1.dat, " + out + "/Stem-10.dat, " + out +
                         "/Stem-2.dat and " + out + "/Stem.dat, of an earlier import, are still there: they are not "
                         "part of this one\n");
    std::vector<std::string> parts;
    for (const std::string& name : filesIn(dir / "out")) {
        // The "Stem-0" prefix picks only this import's parts. They are already sorted by filesIn,
        // as a shell glob would sort them.
        if (name.starts_with("Stem-0")) parts.push_back(out + "/" + name);
    }
    const auto axes = axesOf(parts);  // in the order a shell's NAME-0*.dat gives them
    ASSERT_EQ(axes.size(), 2001u);
    // Index 1000 is the first particle of Stem-02.dat, so it checks that the parts join without a
    // gap or overlap.
    EXPECT_EQ(std::strtof(axes[1000].first.c_str(), nullptr), scaledAxis(manyParticles(2001)[1000].major, "0.000001"));
}

// An import never replaces a file unless told to; a part left from an earlier, larger
// import is pointed out.
TEST_F(ImportTest, ReplacesOnlyWithForce) {
    // SAMPLE's six particles fit in one file, so this import writes a single Stem.dat.
    const std::string small = writeFile("Stem.csv", resultsTable(SAMPLE));
    const fs::path before = fs::current_path();
    // Only EXPECT macros follow, so the restore at the end is always reached and later tests keep
    // the original working folder.
    fs::current_path(dir);  // the current folder is the default output
    const std::string kept = "kept\n";
    writeFile("Stem.dat", kept);
    // Without --output the file goes to the working folder, and the messages name it by its
    // relative name.
    const RunResult refused = run({"--unit", "um", small});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "quorvalen-import: Stem.dat exists: --force replaces it\n");
    // The refused run must leave the existing file's contents as they were.
    EXPECT_EQ(readWhole(dir / "Stem.dat"), kept);

    // The new import is one part, so a leftover numbered part from an earlier import is not
    // replaced, only named in a warning.
    writeFile("Stem-1.dat", kept);  // from an earlier import of a larger table
    const RunResult forced = run({"--force", "--unit", "um", small});
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(forced.out, "Stem.dat\n");
    EXPECT_EQ(forced.err, "quorvalen-import: warning: Stem-1.dat, of an earlier import, is still there: it is not part "
                          "of this one\n");
    // The first ellipse is written with the table's own digits, and the count 6 follows the 0 for
    // circles.
    EXPECT_TRUE(readWhole(dir / "Stem.dat").starts_with("Stem\n0.000001\n0\n6\n40.125 20.5\n"));
    fs::current_path(before);
}

// Every name and contents of a folder's files.
std::vector<std::pair<std::string, std::string>> folderContents(const fs::path& folder) {
    // Pairs of names and full contents are sorted, so two snapshots compare equal only if they
    // hold the same files, byte for byte.
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.emplace_back(entry.path().filename().string(), readWhole(entry.path()));
    std::sort(files.begin(), files.end());
    return files;
}

// A forced import of 100 parts over an earlier one that the disk fills up at part 65, or
// that is killed there: the earlier import stays whole, and nothing else is left.
TEST_F(ImportTest, AForcedImportThatFailsLeavesTheEarlierImportWhole) {
    fs::create_directory(dir / "out");
    const std::string output = "--output=" + (dir / "out").string();
    // 100000 particles at 1000 a file give 100 parts, which the next assertion checks.
    const RunResult earlier = run({"--unit=um", "--name", "Big", output, writeFile("old.txt", resultsTable(manyParticles(100000)))});
    ASSERT_EQ(earlier.status, 0) << earlier.err;
    const auto before = folderContents(dir / "out");
    ASSERT_EQ(before.size(), 100u);
    // Every Minor changes, so every part of the new import differs from the earlier one. The final
    // inequality can only hold if the replacement really happened.
    std::vector<Particle> changed = manyParticles(100000);
    for (Particle& p : changed) p.minor = "9.75";
    // The new table uses commas while the earlier one used tabs, so both separators also go
    // through this path.
    const std::string table = writeFile("new.txt", resultsTable(changed));
    const struct {
        const char* fault;
        int status;  // -1: killed
        std::string err;
    } cases[] = {
        {"write:65:ENOSPC", 1, "No space left on device"},
        {"fsync:100:EIO", 1, "Input/output error"},
        {"write:65:kill", -1, ""},
        {"fsync:30:kill", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // The fault text goes to the preloaded shim through the environment. By the expected
        // results, the ENOSPC and EIO cases end with exit 1 and the C library's text for that
        // error, while the kill cases end the process without a normal exit.
        setenv("QUORVALEN_FAULT", c.fault, 1);
        setenv("LD_PRELOAD", QUORVALEN_FAULT_SHIM, 1);
        // verify_asan_link_order=0 turns off AddressSanitizer's check that its runtime comes
        // first. Without it, a sanitizer build would refuse to start with a library preloaded
        // ahead of it.
        setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
        const RunResult r = run({"--force", "--unit=um", "--name", "Big", output, table});
        // The preload and the fault are cleared before the final run and later tests, so they run
        // unfaulted. ASAN_OPTIONS stays set, which does no harm without a preload.
        unsetenv("LD_PRELOAD");
        unsetenv("QUORVALEN_FAULT");
        if (c.status == 1) {
            EXPECT_EQ(r.status, 1);
            // The failing path starts with the output folder and "Big-", so the error names the
            // part being written.
            EXPECT_TRUE(r.err.starts_with("quorvalen-import: cannot write " + (dir / "out").string() + "/Big-")) << r.err;
            EXPECT_TRUE(r.err.ends_with(": " + c.err + "\n")) << r.err;
            EXPECT_EQ(r.out, "");
        } else {
            // A killed run's status is only required to be nonzero, because how RunResult reports
            // a signal is not relied on.
            EXPECT_NE(r.status, 0);
        }
        // The folder is compared byte for byte with the snapshot, so a half-replaced set or a
        // leftover temporary file both fail here.
        EXPECT_TRUE(folderContents(dir / "out") == before) << "the earlier import changed";
    }
    // With no fault set, the same forced import must now succeed and leave exactly 100 files.
    const RunResult forced = run({"--force", "--unit=um", "--name", "Big", output, table});
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(folderContents(dir / "out").size(), 100u);
    EXPECT_NE(folderContents(dir / "out"), before);
}

// The same on a disk that really fills up: a small tmpfs, mounted in a namespace of the
// test's own where the system allows it, that holds one import of 100 parts but not two.
TEST_F(ImportTest, AForcedImportOnAFullDiskLeavesTheEarlierImportWhole) {
    // unshare -rm gives an unprivileged user and mount namespace. If that cannot be created, the
    // tmpfs cannot be mounted and the test is skipped.
    if (std::system("unshare -rm true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mount namespace for a small tmpfs here";
    fs::create_directory(dir / "disk");
    const std::string first = writeFile("old.txt", resultsTable(manyParticles(100000)));
    std::vector<Particle> changed = manyParticles(100000);
    for (Particle& p : changed) p.major = "123.25";
    const std::string second = writeFile("new.txt", resultsTable(changed));
    // Every path is shell-quoted, because the command runs through sh and the test folder's path
    // may hold spaces.
    const std::string import = shellQuoted(QUORVALEN_IMPORT_PATH) + " --unit=um --name Big --output=" + shellQuoted((dir / "disk").string());
    const std::string script =
        "mount -t tmpfs -o size=1800k none " + shellQuoted((dir / "disk").string()) + " && cd " + shellQuoted((dir / "disk").string()) +
        " && " + import + " " + shellQuoted(first) + " >/dev/null && md5sum * >../before.txt && " + import + " --force " +
        shellQuoted(second) + " >/dev/null 2>../err.txt; echo $? >../status.txt; md5sum * >../after.txt; ls -A >../names.txt";
    // The shell's status is that of the last command, ls, so 0 is expected even though the second
    // import fails. That import's own status is read from status.txt.
    ASSERT_EQ(std::system(("unshare -rm sh -c " + shellQuoted(script)).c_str()), 0);
    // Exit 1 is the write-failure status, not a usage error.
    EXPECT_EQ(readWhole(dir / "status.txt"), "1\n");
    EXPECT_NE(readWhole(dir / "err.txt").find(": No space left on device\n"), std::string::npos) << readWhole(dir / "err.txt");
    EXPECT_EQ(splitLines(readWhole(dir / "before.txt")).size(), 100u);
    // md5sum lines cover names and contents, so equal output means the earlier import is
    // untouched.
    EXPECT_EQ(readWhole(dir / "after.txt"), readWhole(dir / "before.txt"));
    EXPECT_EQ(splitLines(readWhole(dir / "names.txt")).size(), 100u) << "a temporary file was left";
}

// Without --force no file is replaced, not even one that another program creates after
// the check; a pipe or a folder of a part's name is refused as a usage error.
TEST_F(ImportTest, NeverWritesOverAnotherProgramsFileNorIntoAPipe) {
    fs::create_directory(dir / "out");
    const std::string output = "--output=" + (dir / "out").string();
    const std::string table = writeFile("Stem.csv", resultsTable(SAMPLE));
    // By the expected outcome, another program's Stem.dat appears between the import's check and
    // its own write. The import must fail with the C library's "File exists" text and leave that
    // file as it is.
    setenv("QUORVALEN_FAULT", "link:1:occupy", 1);
    setenv("LD_PRELOAD", QUORVALEN_FAULT_SHIM, 1);
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    const RunResult raced = run({"--unit", "um", output, table});
    unsetenv("LD_PRELOAD");
    unsetenv("QUORVALEN_FAULT");
    EXPECT_EQ(raced.status, 1);
    EXPECT_EQ(raced.err, "quorvalen-import: cannot write " + (dir / "out" / "Stem.dat").string() + ": File exists\n");
    // Only the other program's file remains: the import left neither its own data nor a temporary
    // file.
    EXPECT_EQ(folderContents(dir / "out"), (std::vector<std::pair<std::string, std::string>>{{"Stem.dat", "another program's\n"}}));

    fs::remove(dir / "out" / "Stem.dat");
    // A FIFO is put in place of the part's name to test refusal of a file that is not regular.
    ASSERT_EQ(mkfifo((dir / "out" / "Stem.dat").c_str(), 0600), 0);
    // With or without --force, a pipe must be refused with exit 2 before it is opened. Opening a
    // FIFO for writing would wait for a reader.
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force);
        std::vector<std::string> args{"--unit", "um", output, table};
        if (force) args.insert(args.begin(), "--force");
        const RunResult piped = run(args);
        EXPECT_EQ(piped.status, 2);
        EXPECT_EQ(piped.err, "quorvalen-import: " + (dir / "out" / "Stem.dat").string() +
                                 " is not a regular file (a pipe or a device): name another file with --name or --output\n");
    }
}

// Every bad command line exits with 2, prints nothing on stdout, and ends its one-line message
// with the --help hint.
TEST_F(ImportTest, UsageErrorsExitWithTwo) {
    // A valid table is used, so each case fails only on its arguments.
    const std::string table = writeFile("Results.csv", resultsTable(SAMPLE));
    // An existing regular file is given to --output to get the "there is no folder" message.
    writeFile("file.txt", "");
    const std::string hint = " (try 'quorvalen-import --help')\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "no table given"},
        {{"--unit", "um"}, "no table given"},
        {{table}, "--unit um|nm|mm|m|px is needed: a Results table does not say its unit"},
        {{"--unit", "furlong", table}, "unknown unit 'furlong': use um, nm, mm, m, or px with --pixel-size"},
        {{"--unit", "px", table}, "--unit px needs --pixel-size, the size of one pixel (such as 0.5um)"},
        {{"--unit", "um", "--pixel-size", "0.5um", table}, "--pixel-size goes with --unit px"},
        {{"--unit", "px", "--pixel-size", "0.5", table}, "the pixel size '0.5' is not a size with its unit, such as 0.5um or 250nm"},
        {{"--unit", "px", "--pixel-size", "2m", table}, "the pixel size '2m' must be above 0 and at most 1 m"},
        {{"--unit", "px", "--pixel-size", "-1um", table}, "the pixel size '-1um' must be above 0 and at most 1 m"},
        {{"--unit", "px", "--pixel-size", "1e-99999999um", table}, "the pixel size '1e-99999999um' must be above 0 and at most 1 m"},
        {{"--unit", "um", "--skip-invalid=yes", table}, "unknown option '--skip-invalid=yes'"},
        {{"--unit", "um", table, table}, "one table at a time: '" + table + "' is a second one"},
        {{"--unit", "um", "--output", (dir / "file.txt").string(), table}, "there is no folder '" + (dir / "file.txt").string() + "'"},
        {{"--unit", "um", "--name", "a/b", table}, "the name 'a/b' holds a '/': it names files"},
        {{"--unit", "um", "--name=", table}, "the name is empty"},
        {{"--unit", "um", "--force=yes", table}, "unknown option '--force=yes'"},
        {{"--units", "um", table}, "unknown option '--units'"},
        {{table, "--unit"}, "option '--unit' needs UNIT"},
    };
    // The trace is the expected message, which is unique to each case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "quorvalen-import: " + c.err + hint);
    }
    // The cases that name a valid table with --unit um must still stop before writing a data file
    // for it.
    EXPECT_FALSE(fs::exists(dir / "Results.dat"));
}

// Help and version both exit with 0 and print to stdout.
TEST_F(ImportTest, HelpAndVersion) {
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: quorvalen-import --unit UNIT [OPTION]... TABLE\n"));
    const RunResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version line is built from the same QUORVALEN_VERSION macro the program uses, so it
    // follows any version change.
    EXPECT_EQ(version.out, std::string("quorvalen-import (Quorvalen) ") + QUORVALEN_VERSION + "\n");
}

}  // namespace
