// quorvalen-import end to end: Results tables written here are imported, the data files
// read back through quorvalen-report, and every refusal checked to leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "quorvalen_version.h"
#include "tests/tools/tool_test_support.h"

namespace {

namespace fs = std::filesystem;

// A Results table as ImageJ's Analyze Particles writes it with "Fit ellipse": the row
// number under a blank heading, a few measurements, and the axes in the image's unit.
struct Particle {
    std::string major;
    std::string minor;
};

std::string resultsTable(const std::vector<Particle>& particles, char separator = ',', const std::string& lineEnd = "\n") {
    const std::string s(1, separator);
    std::string text = " " + s + "Area" + s + "Mean" + s + "Major" + s + "Minor" + s + "Angle" + lineEnd;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        text += std::to_string(i + 1) + s + "12.5" + s + "255" + s + particles[i].major + s + particles[i].minor + s + "87.3" +
                lineEnd;
    }
    return text;
}

// Axes as ImageJ writes them, three decimals, and the other ways a number may be written.
const std::vector<Particle> SAMPLE = {
    {"40.125", "20.5"}, {"30", "30"}, {"152.731", "98.046"}, {"1.5E1", "7.25e+0"}, {"0.333", ".25"}, {"61.2", "60.9"},
};

// n particles of different sizes, to be told apart after a split.
std::vector<Particle> manyParticles(int n) {
    std::vector<Particle> particles;
    for (int i = 0; i < n; ++i) particles.push_back({std::to_string(20 + i % 300) + ".5", std::to_string(10 + i % 7)});
    return particles;
}

// The axis as the report gives it: the number of the data file, as a 32-bit value, times
// the scale factor, rounded to 32 bits.
float scaledAxis(const std::string& text, const char* scaleFactor) {
    return static_cast<float>(static_cast<double>(std::strtof(text.c_str(), nullptr)) *
                              static_cast<double>(std::strtof(scaleFactor, nullptr)));
}

class ImportTest : public ToolTest {
protected:
    ImportTest() : ToolTest(QUORVALEN_IMPORT_PATH, "import-test") {}

    RunResult report(std::vector<std::string> args) { return runProgram(QUORVALEN_REPORT_PATH, args); }

    // Every file of the folder, by name.
    std::vector<std::string> filesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The axis pairs, in order, that --per-conduit gives for the files.
    std::vector<std::pair<std::string, std::string>> axesOf(const std::vector<std::string>& files) {
        std::vector<std::string> args{"--per-conduit"};
        args.insert(args.end(), files.begin(), files.end());
        const RunResult r = report(args);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::pair<std::string, std::string>> axes;
        const auto lines = splitLines(r.out);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const auto fields = csvFields(lines[i]);
            EXPECT_EQ(fields[2], "ellipse");
            axes.emplace_back(fields[5], fields[6]);
        }
        return axes;
    }
};

// From the table through the import and the report: every axis pair comes back as the
// data file's reader scales it, in every way a table may be written.
TEST_F(ImportTest, RoundTripGivesBackEveryAxisPair) {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        const std::string table = writeFile("Results.csv", c.table);
        const RunResult r = run({"--unit", c.unit, "--output", (dir / "out").string(), table});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string written = (dir / "out" / "Results.dat").string();
        EXPECT_EQ(r.out, written + "\n");
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(readWhole(written).starts_with(std::string("Results\n") + c.scaleFactor + "\n0\n"));
        const auto axes = axesOf({written});
        const std::size_t expected = c.table.starts_with("\"Label\"") ? 2 : SAMPLE.size();
        ASSERT_EQ(axes.size(), expected);
        for (std::size_t i = 0; i < axes.size(); ++i) {
            EXPECT_EQ(std::strtof(axes[i].first.c_str(), nullptr), scaledAxis(SAMPLE[i].major, c.scaleFactor)) << i;
            EXPECT_EQ(std::strtof(axes[i].second.c_str(), nullptr), scaledAxis(SAMPLE[i].minor, c.scaleFactor)) << i;
        }
    }
}

// At most 1000 ellipses a file: a larger table is split, and the files opened together
// hold every particle, in the table's order.
TEST_F(ImportTest, SplitsAtAThousandParticlesAndDropsNone) {
    const struct {
        int particles;
        std::vector<std::string> files;
        std::vector<int> counts;
    } cases[] = {
        {1000, {"Big.dat"}, {1000}},
        {1001, {"Big-1.dat", "Big-2.dat"}, {1000, 1}},
        {2500, {"Big-1.dat", "Big-2.dat", "Big-3.dat"}, {1000, 1000, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.particles);
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        const std::vector<Particle> particles = manyParticles(c.particles);
        const RunResult r = run({"--unit=um", "--name", "Big", "--output=" + (dir / "out").string(),
                                 writeFile("table.txt", resultsTable(particles, '\t'))});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(filesIn(dir / "out"), c.files);
        std::vector<std::string> paths;
        std::string listed;
        for (std::size_t k = 0; k < c.files.size(); ++k) {
            paths.push_back((dir / "out" / c.files[k]).string());
            listed += paths.back() + "\n";
            const auto lines = splitLines(readWhole(paths.back()));
            ASSERT_EQ(lines.size(), 5u + static_cast<std::size_t>(c.counts[k]));
            EXPECT_EQ(lines[0], "Big");
            EXPECT_EQ(lines[3], std::to_string(c.counts[k]));
        }
        EXPECT_EQ(r.out, listed);
        const auto axes = axesOf(paths);
        ASSERT_EQ(axes.size(), particles.size());
        for (std::size_t i = 0; i < axes.size(); i += 97) {
            EXPECT_EQ(std::strtof(axes[i].first.c_str(), nullptr), scaledAxis(particles[i].major, "0.000001")) << i;
        }
        EXPECT_EQ(std::strtof(axes.back().first.c_str(), nullptr), scaledAxis(particles.back().major, "0.000001"));
    }
}

// A table that cannot be imported says why, in one line, and nothing is written.
TEST_F(ImportTest, BadTablesStopWithTheirLineAndWriteNothing) {
    const std::string noColumns = " ,Area,Mean,X,Y\n1,2,3,4,5\n";
    const struct {
        const char* name;
        std::string table;  // empty: the table is a folder
        std::string err;    // after "quorvalen-import: <table>"
    } cases[] = {
        {"a word for an axis", "Major,Minor\n40,20\n30,abc\n", ", line 3 (particle 2): the Minor axis \"abc\" is not a number"},
        {"a row without its axes", " ,Area,Major,Minor\n1,5,40,20\n2,5\n", ", line 3 (particle 2): no Major axis"},
        {"an empty axis", "Major\tMinor\n40\t\n", ", line 2 (particle 1): no Minor axis"},
        {"a decimal comma", "Major\tMinor\n40,5\t20\n",
         ", line 2 (particle 1): the Major axis \"40,5\" is not a number (a decimal comma? numbers use a point)"},
        {"NaN", "Major,Minor\n40,20\n\n7,NaN\n", ", line 4 (particle 2): the Minor axis \"NaN\" is not a number"},
        {"no axis columns", noColumns,
         " has no Major and Minor columns (its columns: \"\", \"Area\", \"Mean\", \"X\", \"Y\"); tick \"Fit ellipse\" in "
         "Analyze > Set Measurements before Analyze Particles"},
        {"no Minor column", "Major,minor\n1,2\n",
         " has no Minor column (its columns: \"Major\", \"minor\"); tick \"Fit ellipse\" in Analyze > Set Measurements "
         "before Analyze Particles"},
        {"empty", "", " is empty: a Results table begins with its header row"},
        {"a header alone", "Major,Minor\n", " holds no particle: a header and no row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        const std::string table = writeFile("Results.csv", c.table);
        const RunResult r = run({"--unit", "um", "--output", (dir / "out").string(), table});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "quorvalen-import: " + table + c.err + "\n");
        EXPECT_TRUE(filesIn(dir / "out").empty());
    }
    const RunResult missing = run({"--unit", "um", (dir / "gone.csv").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "quorvalen-import: cannot read " + (dir / "gone.csv").string() + ": no such file\n");
    const RunResult folder = run({"--unit", "um", dir.string()});
    EXPECT_EQ(folder.err, "quorvalen-import: cannot read " + dir.string() + ": it is a folder\n");
}

// An import never replaces a file unless told to; a part left from an earlier, larger
// import is pointed out.
TEST_F(ImportTest, ReplacesOnlyWithForce) {
    const std::string small = writeFile("Stem.csv", resultsTable(SAMPLE));
    const fs::path before = fs::current_path();
    fs::current_path(dir);  // the current folder is the default output
    const std::string kept = "kept\n";
    writeFile("Stem.dat", kept);
    const RunResult refused = run({"--unit", "um", small});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "quorvalen-import: Stem.dat exists: --force replaces it\n");
    EXPECT_EQ(readWhole(dir / "Stem.dat"), kept);

    writeFile("Stem-1.dat", kept);  // from an earlier import of a larger table
    const RunResult forced = run({"--force", "--unit", "um", small});
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(forced.out, "Stem.dat\n");
    EXPECT_EQ(forced.err, "quorvalen-import: warning: Stem-1.dat, of an earlier import, is still there: it is not part "
                          "of this one\n");
    EXPECT_TRUE(readWhole(dir / "Stem.dat").starts_with("Stem\n0.000001\n0\n6\n40.125 20.5\n"));
    fs::current_path(before);
}

TEST_F(ImportTest, UsageErrorsExitWithTwo) {
    const std::string table = writeFile("Results.csv", resultsTable(SAMPLE));
    writeFile("file.txt", "");
    const std::string hint = " (try 'quorvalen-import --help')\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "no table given"},
        {{"--unit", "um"}, "no table given"},
        {{table}, "--unit um|mm|m is needed: a Results table does not say its unit"},
        {{"--unit", "px", table}, "unknown unit 'px': use um, mm or m"},
        {{"--unit", "um", table, table}, "one table at a time: '" + table + "' is a second one"},
        {{"--unit", "um", "--output", (dir / "file.txt").string(), table}, "there is no folder '" + (dir / "file.txt").string() + "'"},
        {{"--unit", "um", "--name", "a/b", table}, "the name 'a/b' holds a '/': it names files"},
        {{"--unit", "um", "--name=", table}, "the name is empty"},
        {{"--unit", "um", "--force=yes", table}, "unknown option '--force=yes'"},
        {{"--units", "um", table}, "unknown option '--units'"},
        {{table, "--unit"}, "option '--unit' needs UNIT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "quorvalen-import: " + c.err + hint);
    }
    EXPECT_FALSE(fs::exists(dir / "Results.dat"));
}

TEST_F(ImportTest, HelpAndVersion) {
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: quorvalen-import --unit UNIT [OPTION]... TABLE\n"));
    const RunResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("quorvalen-import (Quorvalen) ") + QUORVALEN_VERSION + "\n");
}

}  // namespace
