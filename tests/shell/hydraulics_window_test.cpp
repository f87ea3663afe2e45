// The hydraulics and classes window driven through the headless desktop as a person would
// use it, held against quorvalen-report run on the same files: the same summaries and the
// same class table to the printed digit, the same figure file, and the dialog's keys.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A transcript's quoted text back to its bytes (\r \n \t \" \\ and \xNN).
std::string unescape(const std::string& quoted) {
    std::string out;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        char c = quoted[i];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        char e = quoted[++i];
        switch (e) {
        case 'r': out.push_back('\r'); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'x': out.push_back(static_cast<char>(std::stoi(quoted.substr(i + 1, 2), nullptr, 16))); i += 2; break;
        default: out.push_back(e); break;
        }
    }
    return out;
}

// What a multi-line field shows, with its "\r\n" line ends read as "\n".
std::string withoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

// The last text the program set in control id of the window w2.
std::string lastControlText(const std::string& transcript, int id) {
    const std::string prefix = "text w2 id " + std::to_string(id) + " ";
    std::string last;
    for (const std::string& line : linesOf(transcript))
        if (line.starts_with(prefix)) last = unescape(line.substr(prefix.size()));
    return withoutCarriageReturns(last);
}

std::vector<std::string> linesStartingWith(const std::string& transcript, const std::string& prefix) {
    std::vector<std::string> kept;
    for (const std::string& line : linesOf(transcript))
        if (line.starts_with(prefix)) kept.push_back(line);
    return kept;
}

// Circles in micrometres, with a scale factor that makes metres.
std::string circlesFile(const std::string& setName, const std::vector<const char*>& diameters) {
    std::string text = setName + "\n0.000001\n" + std::to_string(diameters.size()) + "\n";
    for (const char* d : diameters) text += std::string(d) + "\n";
    return text + "1\n40 25\n0\n";
}

class HydraulicsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) / (std::string("quorvalen-hydraulics-") + test->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        write("a.dat", circlesFile("Transect", {"12", "20", "33.5", "48", "61", "75.25"}));
        write("b.dat", circlesFile("Transect", {"9.99", "10", "150", "151", "0"}));
        write("c.dat", circlesFile("Other stem", {"205", "8", "44"}));
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs a command in the test's folder with the text on its standard input; its output.
    std::string runIn(const std::string& command, const std::string& input, int* exitCode = nullptr) const {
        std::ofstream(dir_ / "input.txt") << input;
        std::string line = "cd '" + dir_.string() + "' && " + command + " < input.txt > output.txt 2> errors.txt";
        int status = std::system(line.c_str());
        if (exitCode != nullptr) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return readFile(dir_ / "output.txt");
    }
    std::string session(const std::string& script, int* exitCode = nullptr) const {
        return runIn("'" QUORVALEN_HEADLESS "' --command-line '\"" + path("quorvalen.exe") + "\"'", script, exitCode);
    }
    std::string report(const std::string& arguments) const {
        return runIn("'" QUORVALEN_REPORT "' " + arguments, "");
    }

    fs::path dir_;
};

struct ValuesCase {
    const char* name;
    const char* files;  // as picked in the Open dialog, and as given to the report
    const char* area;   // typed into the window; empty for none
    const char* reportArea;
    const char* width;
};

TEST_F(HydraulicsWindow, ShowsTheSummariesAndClassesTheReportPrints) {
    const ValuesCase cases[] = {
        {"one file, default width, no area", "a.dat", "", "", "10"},
        {"two files, an area in mm2", "a.dat b.dat", "1.5 mm2", "--area=1.5mm2", "10"},
        {"three files, 5 um classes, area in um2", "a.dat b.dat c.dat", "2500000um2", "--area=2500000um2", "5"},
        {"fractional width", "b.dat c.dat", "0.25 cm2", "--area=0.25cm2", "2.5"},
    };
    for (const ValuesCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = std::string("pick . ") + c.files + "\nmenu File/Open...\nmenu View/Hydraulics and classes...\n";
        if (*c.area != '\0') script += std::string("field 1001 ") + c.area + "\n";
        script += std::string("field 1002 ") + c.width + "\nkey enter\n";
        const std::string transcript = session(script);

        const std::string page = report(std::string("--hydraulics ") + c.reportArea + " " + c.files);
        const std::size_t lines = page.find("\nHydraulically weighted diameter");
        ASSERT_NE(lines, std::string::npos) << page;
        const std::string summary = lastControlText(transcript, 1003);
        EXPECT_TRUE(summary.starts_with("Conduits = ")) << summary;
        EXPECT_EQ(summary.substr(summary.find('\n')), page.substr(lines));
        EXPECT_EQ(lastControlText(transcript, 1004), report(std::string("--classes=") + c.width + " " + c.files));
        EXPECT_FALSE(linesStartingWith(transcript, "  image 12 344 412 624 from 400 x 280 checksum").empty());
    }
}

TEST_F(HydraulicsWindow, FollowsOpenAndClear) {
    const std::string transcript = session(
        "menu View/Hydraulics and classes...\n"
        "pick . a.dat\nmenu File/Open...\n"
        "menu File/Clear\n");
    const std::vector<std::string> summaries = linesStartingWith(transcript, "text w2 id 1003 ");
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_EQ(summaries[0], "text w2 id 1003 \"No results: open data files.\"");
    EXPECT_TRUE(summaries[1].starts_with("text w2 id 1003 \"Conduits = 7\\r\\nHydraulically")) << summaries[1];
    EXPECT_EQ(summaries[2], summaries[0]);
    EXPECT_EQ(linesStartingWith(transcript, "text w2 id 1004 ").back(), "text w2 id 1004 \"\"");
}

TEST_F(HydraulicsWindow, SavesTheReportsFigureAndTable) {
    report("--classes=5 --plot=report.png a.dat b.dat");
    report("--classes=5 --plot=report.svg a.dat b.dat");
    const std::string transcript = session(
        "pick . a.dat b.dat\nmenu File/Open...\nmenu View/Hydraulics and classes...\n"
        "field 1002 5\nkey enter\n"
        "type " + path("window.png") + "\nclick 1006\n"
        "filter 2\ntype " + path("drawing") + "\nclick 1006\n"
        "type " + path("window") + "\nclick 1007\n");
    EXPECT_EQ(readFile(dir_ / "window.png"), readFile(dir_ / "report.png"));
    // A name typed without an extension takes the chosen filter's: "SVG drawing" saves an
    // SVG, the report's but for the number cairo gives each surface it made in the process.
    const std::regex surfaceNumber("surface[0-9]+");
    EXPECT_EQ(std::regex_replace(readFile(dir_ / "drawing.svg"), surfaceNumber, "surface"),
              std::regex_replace(readFile(dir_ / "report.svg"), surfaceNumber, "surface"));
    // A name typed without an extension takes the table's.
    EXPECT_EQ(readFile(dir_ / "window.csv"), report("--classes=5 a.dat b.dat"));
    EXPECT_FALSE(readFile(dir_ / "window.png").empty());
    EXPECT_FALSE(linesStartingWith(transcript, "savedialog returned 1 \"" + path("window.csv") + "\"").empty());
}

// "Every conduit (CSV)", the dialog's second filter, saves the report's per-conduit table;
// the first filter keeps the class table. What a Clear put aside (the window reuses its
// memory) is never saved again.
TEST_F(HydraulicsWindow, SavesEveryConduitAsTheReportListsThem) {
    session("pick . b.dat c.dat a.dat\nmenu File/Open...\nmenu File/Clear\n"
            "pick . a.dat c.dat\nmenu File/Open...\nmenu View/Hydraulics and classes...\n"
            "filter 2\ntype " + path("conduits.csv") + "\nclick 1007\n"
            "filter 1\ntype " + path("classes.csv") + "\nclick 1007\n");
    EXPECT_EQ(readFile(dir_ / "conduits.csv"), report("--per-conduit '" + path("a.dat") + "' '" + path("c.dat") + "'"));
    EXPECT_EQ(readFile(dir_ / "classes.csv"), report("--classes a.dat c.dat"));
}

// A table of more particles than one data file holds loads in parts, and every part reaches
// the sums, as the same ellipses in two data files reach the report's.
TEST_F(HydraulicsWindow, EveryPartOfALargeTableReachesTheSums) {
    std::string table = " \tArea\tMajor\tMinor\tAngle\n";
    std::string parts[2] = {"t\n0.000001\n0\n1000\n", "t\n0.000001\n0\n1\n"};
    for (int i = 1; i <= 1001; ++i) {
        const std::string major = std::to_string(20 + i % 37), minor = std::to_string(10 + i % 5);
        table += std::to_string(i) + "\t100\t" + major + "\t" + minor + "\t0\n";
        parts[i > 1000] += major + " " + minor + "\n";
    }
    write("large.csv", table);
    write("first.dat", parts[0] + "0\n");
    write("second.dat", parts[1] + "0\n");
    const std::string transcript = session("menu View/Hydraulics and classes...\nok\ndrop large.csv\n"
                                           "filter 2\ntype " + path("conduits.csv") + "\nclick 1007\n");

    const std::string page = report("--hydraulics first.dat second.dat");
    const std::string summary = lastControlText(transcript, 1003);
    EXPECT_TRUE(summary.starts_with("Conduits = 1001\n")) << summary;
    EXPECT_EQ(summary.substr(summary.find('\n')), page.substr(page.find("\nHydraulically weighted diameter")));
    EXPECT_EQ(lastControlText(transcript, 1004), report("--classes first.dat second.dat"));
    const std::vector<std::string> rows = linesOf(readFile(dir_ / "conduits.csv"));
    ASSERT_EQ(rows.size(), 1002u);
    EXPECT_TRUE(rows.back().starts_with("\"" + path("large.csv") + "\",\"large\",ellipse,1,")) << rows.back();
}

TEST_F(HydraulicsWindow, KeysMoveTheFocusApplyAndClose) {
    const std::string transcript = session(
        "menu View/Hydraulics and classes...\n"
        "key tab\nkey tab\nkey shift-tab\n"
        "menu View/Hydraulics and classes...\n"
        "key esc\n"
        "menu View/Hydraulics and classes...\n");
    EXPECT_EQ(linesStartingWith(transcript, "focus "),
              (std::vector<std::string>{"focus w2 id 1001", "focus w2 id 1002", "focus w2 id 1", "focus w2 id 1002",
                                        "focus w16 id 1001"}));
    EXPECT_FALSE(linesStartingWith(transcript, "show w2 SW_SHOW").empty());  // brought to the front
    EXPECT_FALSE(linesStartingWith(transcript, "window w2 destroyed").empty());
    EXPECT_EQ(linesStartingWith(transcript, "dialog 120 ").size(), 2u);
}

struct RefusedCase {
    const char* name;
    const char* field;
    const char* value;
    const char* message;
};

TEST_F(HydraulicsWindow, RefusesAWidthOrAreaItCannotUseAndKeepsTheValues) {
    const RefusedCase cases[] = {
        {"width of zero", "1002", "0", "The class width must be a number of micrometres above 0."},
        {"width not a number", "1002", "ten", "The class width must be a number of micrometres above 0."},
        {"area without a unit", "1001", "1.5",
         "The image area needs a number above 0 and a unit: um2, mm2, cm2 or m2, e.g. 1.5 mm2."},
        {"area with a comma", "1001", "1,5 mm2",
         "The image area needs a number above 0 and a unit: um2, mm2, cm2 or m2, e.g. 1.5 mm2."},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string transcript =
            session(std::string("pick . a.dat\nmenu File/Open...\nmenu View/Hydraulics and classes...\nfield ") +
                    c.field + " " + c.value + "\nkey enter\n");
        EXPECT_EQ(linesStartingWith(transcript, "messagebox owner w2 caption \"Hydraulics and classes\" icon warning text \"" +
                                                    std::string(c.message) + "\"")
                      .size(),
                  1u)
            << transcript;
        EXPECT_EQ(linesStartingWith(transcript, "text w2 id 1004 ").size(), 1u);  // shown once, on opening
    }
}

// ---------------------------------------------------------------- its place, remembered

// The headless screen is 1280 x 1024 with a work area of 1280 x 992. The window is 668 x
// 664 outside (its template's 330 x 318 dialog units in 8 x 16 cells, a frame and a
// caption); the main window, without a settings file, is 648 x 528 at 0, 0.
const std::string MAIN_LINE = "0 0 648 528\n";

std::string placedLines(const std::string& transcript) {
    std::string lines;
    for (const std::string& line : linesStartingWith(transcript, "window w2 placed ")) lines += line + "\n";
    return lines;
}

TEST_F(HydraulicsWindow, SaveSettingsRemembersWhereItWasMovedAndTheNextStartOpensItThere) {
    session("menu View/Hydraulics and classes...\nmove dialog 500 100\nmenu File/Save settings\nmenu File/Exit\n");
    EXPECT_EQ(readFile(dir_ / "quorvalen.ini"), MAIN_LINE + "500 100 668 664\n");

    const std::string transcript = session("menu View/Hydraulics and classes...\nmenu File/Exit\n");
    EXPECT_EQ(placedLines(transcript), "window w2 placed rect 500 100 1168 764 client 660 636\n");
    EXPECT_FALSE(linesStartingWith(transcript, "screen 1280 x 1024 work area 0 0 1280 992").empty());
}

struct RememberedCase {
    const char* name;
    const char* settings;  // the file before the run
    const char* script;
    const char* placed;    // the SetWindowPos the window opens with; empty: none
    const char* saved;     // the file after the run
};

TEST_F(HydraulicsWindow, OpensOnlyWhereAPersonCanSeeItAndSavesWhatItKnows) {
    const RememberedCase cases[] = {
        {"an off-screen place is moved into the work area", "30 40 500 400\n-5000 3000 668 664\n",
         "menu View/Hydraulics and classes...\nmenu File/Save settings\n", "0 328 668 992",
         "30 40 500 400\n0 328 668 664\n"},
        {"past the right edge, it keeps its size and moves in", "30 40 500 400\n1000 50 668 664\n",
         "menu View/Hydraulics and classes...\n", "612 50 1280 714", "30 40 500 400\n1000 50 668 664\n"},
        {"never opened: Save settings keeps the place read at start", "30 40 500 400\n200 90 668 664\n",
         "menu File/Save settings\n", "", "30 40 500 400\n200 90 668 664\n"},
        {"closed before saving: the place it had when it closed", "30 40 500 400\n",
         "menu View/Hydraulics and classes...\nmove dialog 300 200\nkey esc\nmenu File/Save settings\n", "",
         "30 40 500 400\n300 200 668 664\n"},
        {"a garbage second line is ignored, then replaced", "30 40 500 400\n300 200 wide high\n",
         "menu View/Hydraulics and classes...\nmenu File/Save settings\n", "",
         "30 40 500 400\n654 84 668 664\n"},
        {"nothing known: one line, as before", "30 40 500 400\n", "menu File/Save settings\n", "",
         "30 40 500 400\n"},
    };
    for (const RememberedCase& c : cases) {
        SCOPED_TRACE(c.name);
        write("quorvalen.ini", c.settings);
        const std::string transcript = session(std::string(c.script) + "menu File/Exit\n");
        const std::string placed = *c.placed ? "window w2 placed rect " + std::string(c.placed) + " client 660 636\n" : "";
        EXPECT_EQ(placedLines(transcript), placed);
        EXPECT_EQ(readFile(dir_ / "quorvalen.ini"), c.saved);
        // The main window's place comes from the first line alone.
        EXPECT_FALSE(linesStartingWith(transcript, "window w1 created class \"QUORVALEN\" title \"Quorvalen\" style "
                                                   "0x00CF0000 rect 30 40 530 440").empty());
    }
}

}  // namespace
