// Every program's command line end to end: the built programs run in a scratch folder, their
// exit status and the first line they write compared, one table per program.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quorvalen_version.h"

namespace {

namespace fs = std::filesystem;

// The exit status, or -1 when the program did not exit normally, and the whole of both output
// streams.
struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

// Wraps text in single quotes and turns each quote inside it into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'. Every argument, including names like "-t.csv" or text with
// spaces, thus reaches the program as one unchanged word.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// When there is no newline, find gives npos, and substr then takes the whole text.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// One command line: the program, its arguments, what it must answer. The expected first
// line is of standard error when the status is 2, else of standard output; DIR stands for
// the scratch folder, VERSION for the version.
struct CommandCase {
    // The arguments after the program name, passed one shell-quoted word each.
    std::vector<std::string> args;
    int status;
    // Compared after expand, so it may contain DIR and VERSION.
    std::string firstLine;
    // Empty means no check; otherwise the expanded text must occur somewhere in standard output.
    std::string alsoSays = {};  // a text that must appear in standard output too
};

class ProgramsTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test gets a folder named after it, removed and made again so that files from an
        // earlier run cannot change the result.
        dir = fs::path(QUORVALEN_BINARY_DIR) / "cli-programs-test" / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Two circles of 2 and 4 units; its name looks like an option.
        std::ofstream(dir / "--json") << "Two circles\n0.5\n2\n4\n8\n0\n0\n";
        // The same data under an ordinary name.
        std::ofstream(dir / "two.dat") << "Two circles\n0.5\n2\n4\n8\n0\n0\n";
        // A tab-separated table whose name begins with "-", with Area, Major and Minor columns and
        // one row.
        std::ofstream(dir / "-t.csv") << " \tArea\tMajor\tMinor\n1\t3.1\t2.5\t1.5\n";
    }

    // Runs program in the scratch folder with an empty standard input.
    ProgramRun run(const std::string& program, const std::vector<std::string>& args) const {
        // Changing into the folder makes relative file names resolve there, and the stdout and
        // stderr files that each run overwrites are written there too.
        std::string command = "cd " + shellQuoted(dir.string()) + " && " + shellQuoted(program);
        for (const std::string& arg : args) command += " " + shellQuoted(arg);
        // Standard input comes from /dev/null, so a program that reads it gets end of file at once
        // instead of waiting.
        command += " </dev/null >stdout 2>stderr";
        const int raw = std::system(command.c_str());
        // When the program was ended by a signal, WIFEXITED is false, and -1 then fails any status
        // check.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readWhole(dir / "stdout"), readWhole(dir / "stderr")};
    }

    std::string expand(std::string text) const {
        // DIR becomes the folder's canonical path, with symbolic links resolved, and VERSION
        // becomes the built version. Every occurrence is replaced.
        for (const auto& [name, value] : {std::pair<std::string, std::string>{"DIR", fs::canonical(dir).string()},
                                          {"VERSION", QUORVALEN_VERSION}}) {
            for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
        }
        return text;
    }

    template <std::size_t N>
    void checkAll(const std::string& program, const CommandCase (&cases)[N]) {
        for (const CommandCase& c : cases) {
            SCOPED_TRACE(program + " " + testing::PrintToString(c.args));
            const ProgramRun r = run(program, c.args);
            // Standard error is printed on a failed check, to show why the status differed.
            EXPECT_EQ(r.status, c.status) << r.err;
            EXPECT_EQ(firstLine(c.status == 2 ? r.err : r.out), expand(c.firstLine));
            // Status 2 is a usage error: nothing may appear on standard output, and standard error
            // must be exactly one line ending in a newline.
            if (c.status == 2) {
                EXPECT_EQ(r.out, "");
                EXPECT_EQ(r.err, firstLine(r.err) + "\n");  // one line
            }
            if (!c.alsoSays.empty()) {
                EXPECT_NE(r.out.find(expand(c.alsoSays)), std::string::npos) << r.out;
            }
        }
    }

    fs::path dir;
};

// The suffix that ends each of the report program's usage errors.
const std::string REPORT_HINT = " (try 'quorvalen-report --help')";

TEST_F(ProgramsTest, Report) {
    // The cases check several things. "--" lets the file named "--json" be read as a file, while
    // before "--" it selects JSON, whose output begins with "{". Options are still read after a
    // file name, so the trailing "-j" with no value is a usage error. A usage error wins over
    // --help, and --help wins over --version.
    const CommandCase cases[] = {
        {{"--help"}, 0, "Usage: quorvalen-report [OPTION] FILE..."},
        {{"-h"}, 0, "Usage: quorvalen-report [OPTION] FILE..."},
        {{"--version"}, 0, "quorvalen-report (Quorvalen) VERSION"},
        {{"--vers"}, 0, "quorvalen-report (Quorvalen) VERSION"},
        // Every program answers a usage error before --help, and --help before --version.
        {{"--help", "--bogus"}, 2, "quorvalen-report: unknown option '--bogus'" + REPORT_HINT},
        {{"--version", "--help"}, 0, "Usage: quorvalen-report [OPTION] FILE..."},
        {{"--", "--json"}, 0, "Razizez Quorvalen"},
        {{"--json", "--", "--json"}, 0, "{"},
        {{"--bogus", "two.dat"}, 2, "quorvalen-report: unknown option '--bogus'" + REPORT_HINT},
        {{"-x", "two.dat"}, 2, "quorvalen-report: unknown option '-x'" + REPORT_HINT},
        {{"--per", "two.dat"}, 2, "quorvalen-report: option '--per' is ambiguous: --per-file or --per-conduit" + REPORT_HINT},
        {{"--js", "two.dat"}, 0, "{"},
        {{"--classes=20", "two.dat"}, 0, "class,fromMicrometres,toMicrometres,conduits,percentConduits,percentKh,cumulativePercentKh"},
        {{"--cla", "two.dat"}, 0, "class,fromMicrometres,toMicrometres,conduits,percentConduits,percentKh,cumulativePercentKh"},
        {{"--layout=600,8,16", "two.dat"}, 0, "232\t32\tRazizez Quorvalen"},
        {{"--layout", "600,8,16", "two.dat"}, 0, "232\t32\tRazizez Quorvalen"},
        {{"--lay", "600,8,16", "two.dat"}, 0, "232\t32\tRazizez Quorvalen"},
        {{"--area=1mm2", "two.dat"}, 0, "Razizez Quorvalen", "Conduit density"},
        {{"--area", "1mm2", "two.dat"}, 0, "Razizez Quorvalen", "Conduit density"},
        {{"-j2", "two.dat"}, 0, "Razizez Quorvalen"},
        {{"-j", "2", "--jobs=2", "--jobs", "2", "two.dat"}, 0, "Razizez Quorvalen"},
        {{"two.dat", "-j"}, 2, "quorvalen-report: option '-j' needs a number of threads" + REPORT_HINT},
    };
    checkAll(QUORVALEN_REPORT_PATH, cases);
}

TEST_F(ProgramsTest, Import) {
    const std::string hint = " (try 'quorvalen-import --help')";
    // Without "--", "-t.csv" is taken as the unknown short option -t. "--un" and "--na" are
    // accepted as unique beginnings.
    const CommandCase cases[] = {
        {{"--help"}, 0, "Usage: quorvalen-import --unit UNIT [OPTION]... TABLE"},
        {{"-h"}, 0, "Usage: quorvalen-import --unit UNIT [OPTION]... TABLE"},
        {{"--version"}, 0, "quorvalen-import (Quorvalen) VERSION"},
        {{"--unit=um", "--name=a", "--", "-t.csv"}, 0, "a.dat"},
        {{"--unit", "um", "--name", "b", "--", "-t.csv"}, 0, "b.dat"},
        {{"--un", "um", "--na=c", "--", "-t.csv"}, 0, "c.dat"},
        {{"--unit", "um", "-t.csv"}, 2, "quorvalen-import: unknown option '-t'" + hint},
        {{"--bogus"}, 2, "quorvalen-import: unknown option '--bogus'" + hint},
        {{"--unit"}, 2, "quorvalen-import: option '--unit' needs UNIT" + hint},
    };
    checkAll(QUORVALEN_IMPORT_PATH, cases);
}

#ifdef QUORVALEN_HEADLESS_PATH
// The files reach the program in the command line a desktop builds, quoted as Windows quotes.
TEST_F(ProgramsTest, Headless) {
    const std::string hint = " (try 'quorvalen-headless --help')";
    // The expected start of the first line: "start command-line", then the program's path in
    // quotes escaped as a quoted string. The files follow in the same command line, then the
    // folder.
    const std::string start = "start command-line \"\\\"" + std::string(QUORVALEN_HEADLESS_PATH) + "\\\"";
    // Expected when "--help" after "--" is passed on as a file name that does not exist in the
    // folder.
    const std::string missing = "text \"Cannot find file --help\\nno such file\"";
    // --text-metrics needs two numbers and refuses one. --command-line supplies the whole command
    // line, so file arguments after it are refused.
    const CommandCase cases[] = {
        {{"--help"}, 0, "Usage: quorvalen-headless [OPTION]... [FILE]... < ACTIONS"},
        {{"-h"}, 0, "Usage: quorvalen-headless [OPTION]... [FILE]... < ACTIONS"},
        {{"--version"}, 0, "quorvalen-headless (Quorvalen) VERSION"},
        {{"--text-metrics=8,16"}, 0, start + "\" directory \"DIR\""},
        {{"--text-metrics", "9,18", "two.dat"}, 0, start + " two.dat\" directory \"DIR\"", "243 36 \"Razizez Quorvalen\""},
        {{"--text=9,18"}, 0, start + "\" directory \"DIR\""},
        {{"--", "--help"}, 0, start + " --help\" directory \"DIR\"", missing},
        {{"--", "--json"}, 0, start + " --json\" directory \"DIR\"", "\"1 file read\""},
        {{"--command-line=\"q.exe\" a b"}, 0, "start command-line \"\\\"q.exe\\\" a b\" directory \"DIR\""},
        {{"--bogus"}, 2, "quorvalen-headless: unknown option '--bogus'" + hint},
        {{"--text-metrics=8"}, 2, "quorvalen-headless: --text-metrics takes CW,L in pixels, 1 to 1000 each, not '8'" + hint},
        {{"--command-line"}, 2, "quorvalen-headless: option '--command-line' needs TEXT" + hint},
        {{"--command-line", "q.exe", "two.dat"}, 2,
         "quorvalen-headless: 'two.dat' cannot follow --command-line: name the files in TEXT" + hint},
    };
    checkAll(QUORVALEN_HEADLESS_PATH, cases);
}
#endif

#ifdef QUORVALEN_WINDOW_PATH
// The window's program answers without a display.
TEST_F(ProgramsTest, Window) {
    // "--h" still means help. "--display=:0" is an option the toolkit takes, and it does not stop
    // --version from answering. "--version=2" is refused because version takes no value.
    const CommandCase cases[] = {
        {{"--help"}, 0, "Usage: quorvalen [OPTION]... [FILE]..."},
        {{"-h"}, 0, "Usage: quorvalen [OPTION]... [FILE]..."},
        {{"--h"}, 0, "Usage: quorvalen [OPTION]... [FILE]..."},
        {{"--version"}, 0, "quorvalen (Quorvalen) VERSION"},
        {{"--display=:0", "--version"}, 0, "quorvalen (Quorvalen) VERSION"},  // GTK's own option
        {{"--bogus", "two.dat"}, 2, "quorvalen: unknown option '--bogus' (try 'quorvalen --help')"},
        {{"--version=2"}, 2, "quorvalen: unknown option '--version=2' (try 'quorvalen --help')"},
    };
    checkAll(QUORVALEN_WINDOW_PATH, cases);
}
#endif

// A value whose conversion to SI (and the area's to mm2) is not a normal number above 0
// cannot be computed with: refused before anything is loaded, nothing written.
TEST_F(ProgramsTest, ReportRefusesValuesItCannotComputeWith) {
    // The smallest normal and the largest finite double, as the error texts print them.
    const std::string range = "2.2e-308 and 1.8e308";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--area", "1e-300um2"}, "the area '1e-300um2' is out of range: in m2 and in mm2 it must lie between " + range},
        {{"--area=3e-308um2"}, "the area '3e-308um2' is out of range: in m2 and in mm2 it must lie between " + range},
        {{"--area=1e305m2"}, "the area '1e305m2' is out of range: in m2 and in mm2 it must lie between " + range},
        {{"--viscosity", "1e-320"}, "'1e-320' is out of range for a viscosity (in Pa s): it must lie between " + range},
        {{"--density=3e-310"}, "'3e-310' is out of range for a density (in kg m-3): it must lie between " + range},
        {{"--classes=1e-303"}, "'1e-303' is out of range for a class width (in m): it must lie between " + range},
        {{"--viscosity", "1e400"}, "'1e400' is not a viscosity: a number of Pa s above 0 (water at 20 C: 1.002e-3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args = c.args;
        // A figure and a data file are added, so each case also checks that a refused value keeps
        // the figure from being written.
        for (const char* more : {"--plot", "f.png", "two.dat"}) args.emplace_back(more);
        // The classes' CSV takes no summaries; the JSON takes them and the figure.
        if (args.front().rfind("--classes", 0) != 0) args.insert(args.begin(), "--json");
        const ProgramRun r = run(QUORVALEN_REPORT_PATH, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "quorvalen-report: " + c.err + REPORT_HINT + "\n");
        EXPECT_FALSE(fs::exists(dir / "f.png"));
    }
}

}  // namespace
