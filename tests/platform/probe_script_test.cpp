// The probe program driven through quorvalen-headless's main() by scripts, as a person
// would use it; the transcripts are compared with what that person should see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/headless/headless_desktop.h"

namespace qvtest {
namespace {

namespace fs = std::filesystem;

struct Session {
    std::vector<std::string> lines;  // the transcript, without its first (start) line
    std::string start;
    std::string errors;
    int exitCode = -1;

    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    // The expected lines appear in this order (other lines may come between them).
    bool inOrder(const std::vector<std::string>& expected) const {
        // Each search starts just past the previous match, so every expected line needs its own
        // later occurrence: {"a", "a"} against the lines a, b fails. An empty list is always true.
        auto at = lines.begin();
        for (const std::string& e : expected) {
            at = std::find(at, lines.end(), e);
            if (at == lines.end()) return false;
            ++at;
        }
        return true;
    }
    // Rebuilds the output for failure messages: the start line, then the kept lines, then stderr
    // as it came. The dropped "file " lines are not in it.
    std::string text() const {
        std::string all = start + "\n";
        for (const std::string& l : lines) all += l + "\n";
        return all + errors;
    }
};

// Single-quotes for a POSIX shell. Each embedded quote becomes '\'' (close, escaped quote,
// reopen), so it's turns into 'it'\''s'. An empty string becomes '', so an empty argument still
// reaches the program.
std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Each test gets a fresh folder named after the test and the process id, so tests and concurrent
// runs never share script or error files.
class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() / ("qv-probe-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        // Clears anything left by an earlier run that had the same name and pid.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes the script, runs the probe from the folder with stdin taken from the file and stderr
    // sent to errors.txt, and reads stdout through a pipe. The errors file is read only after
    // pclose has waited for the child, so it is complete.
    Session run(const std::string& script, const std::vector<std::string>& args = {}) const {
        fs::path input = folder / "script.txt";
        fs::path errors = folder / "errors.txt";
        // The temporary stream is closed at the end of this statement, so the script is on disk
        // before the shell opens it.
        std::ofstream(input) << script;
        // The cd makes the test folder the program's working directory, which the start line and
        // the open dialog's initial folder then report.
        std::string command = "cd " + shellQuote(folder.string()) + " && " + shellQuote(QV_PROBE_PATH);
        for (const std::string& a : args) command += " " + shellQuote(a);
        command += " < " + shellQuote(input.string()) + " 2> " + shellQuote(errors.string());
        Session r;
        FILE* pipe = popen(command.c_str(), "r");
        // When popen fails the session has no lines and exitCode stays -1.
        if (pipe == nullptr) return r;
        std::string out;
        char chunk[4096];
        // Reads until fread returns 0, at end of output or on an error.
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
        int status = pclose(pipe);
        // A child ended by a signal has no exit status, so it is recorded as -1.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::istringstream in(out);
        // The first line is kept apart as the start line; every other line goes through the
        // filter.
        std::getline(in, r.start);
        for (std::string line; std::getline(in, line);)
            if (!line.starts_with("file ")) r.lines.push_back(line);  // the script and error files
        std::ifstream err(errors);
        std::ostringstream e;
        e << err.rdbuf();
        r.errors = e.str();
        return r;
    }

    fs::path folder;
};

// With an empty script, input ends at once, so the close box is clicked by the end-of-input rule,
// and the whole transcript must match exactly.
TEST_F(ProbeTest, StartsPaintsAndClosesAtTheEndOfInput) {
    Session r = run("");
    std::vector<std::string> expected = {
        "window w1 created class \"QUORVALEN\" title \"Quorvalen\" style 0x00CF0000 rect 0 0 648 528 client 640 480 menu 109",
        "paint w1 empty",  // the font measured during WM_CREATE
        "show w1 SW_SHOWDEFAULT",
        "paint w1 0 0 640 480 erase",
        "  0 0 \"client 640 x 480, font 8 x 16, paint 1\"",
        "end of input: clicking the close box of w1",
        "window w1 destroyed",
        "exit 0",
    };
    EXPECT_EQ(r.lines, expected) << r.text();
    EXPECT_EQ(r.exitCode, 0);
    // The folder is made canonical because the program reports the resolved path, and the temp
    // path may contain symbolic links.
    EXPECT_EQ(r.start, "start command-line \"\\\"" + std::string(QV_PROBE_PATH) + "\\\"\" directory \"" +
                           fs::canonical(folder).string() + "\"");
}

// Each way of closing must destroy w1 and exit before the script runs out, so the end-of-input
// close never happens. The exit=5 argument changes the code that is reported.
TEST_F(ProbeTest, EveryWayOfClosingEndsTheProgram) {
    struct Case {
        const char* script;
        const char* args;
        int exitCode;
    } cases[] = {
        {"menu File/Exit\n", "", 0},
        {"alt F4\n", "", 0},
        {"close\n", "", 0},  // nothing opens a box after it: the window's close box
        {"close\nsize 100 100\n", "", 0},
        {"menu File/Exit\n", "exit=5", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // An empty args string means no argument at all, not one empty argument, which shellQuote
        // would pass as ''.
        Session r = run(c.script, *c.args ? std::vector<std::string>{c.args} : std::vector<std::string>{});
        EXPECT_TRUE(r.inOrder({"window w1 destroyed", "exit " + std::to_string(c.exitCode)})) << r.text();
        EXPECT_FALSE(r.has("end of input: clicking the close box of w1")) << r.text();
        EXPECT_EQ(r.exitCode, c.exitCode);
    }
}

// Each alt character is looked up in the accelerator table: ? and / both open the About box, and h
// opens the Help menu by its mnemonic. The later About box is w9 because the first one, with its
// controls, used w2 to w8.
TEST_F(ProbeTest, AltCharactersGoThroughTheAcceleratorTable) {
    Session r = run("alt ?\nalt /\nalt x\nalt h\n");
    EXPECT_TRUE(r.inOrder({
        "> alt ?",
        "dialog 103 w2 owner w1 caption \"About\" at 22 17 size 230 75 style 0x00C800C0 font 8 \"System\"",
        "  control ICON Static id 2 icon 107 at 14 9 size 20 20 style 0x50000003",
        "  control LTEXT Static id -1 \"Quorvalen Version 2.0\" at 49 10 size 119 8 style 0x50020080",
        "dialog w2 answer ok (default)",
        "dialog w2 ended with 1",
        "messagebox owner w1 caption \"probe\" icon information text \"About returned 1 (high word 1)\"",
        "> alt /",
        "dialog w9 ended with 1",  // the first About box was w2 and its six controls
        "> alt x",
        "beep MB_OK",
        "> alt h",
        "note: menu \"&Help\" of w1 opened by its mnemonic and closed again without a choice",
    })) << r.text();
}

TEST_F(ProbeTest, CloseWrittenBeforeABoxOpensAnswersIt) {
    // Answers written before a box opens wait in a queue and are shown as "(queued)" when a box
    // takes them; the final close then reaches the window itself.
    Session r = run("esc\nmenu Help/About ...\nclose\nalt ?\nenter\n# the box after the dialog is the probe's own\nok\nalt /\nclose\n");
    EXPECT_TRUE(r.inOrder({"dialog w2 answer esc (queued)", "dialog w2 ended with 2", "> close",
                           "dialog w9 answer close (queued)", "dialog w9 ended with 2",
                           "dialog w16 answer enter (queued)", "dialog w16 ended with 1",
                           "messagebox answered ok (queued) -> IDOK", "> close", "window w1 destroyed", "exit 0"}))
        << r.text();
}

TEST_F(ProbeTest, OwnerIgnoresInputButRepaintsWhileABoxIsUp) {
    // "meanwhile" actions are replayed while the message box is up. Menu and alt input are
    // refused, but expose still repaints the owner, which raises the paint count from 2 to 3.
    Session r = run("meanwhile menu File/Clear\nmeanwhile alt ?\nmeanwhile expose\nmenu Help/File format\n");
    EXPECT_TRUE(r.inOrder({
        "messagebox owner w1 caption (default) icon error text \"two\\nlines\"",
        "paint w1 0 0 640 480 erase",  // invalidated before the box: the owner repaints under it
        "  0 0 \"client 640 x 480, font 8 x 16, paint 2\"",
        "meanwhile: menu File/Clear",
        "ignored: the window is disabled while a modal box is up",
        "meanwhile: alt ?",
        "ignored: the window is disabled while a modal box is up",
        "meanwhile: expose",
        "paint w1 0 0 640 480 erase",
        "  0 0 \"client 640 x 480, font 8 x 16, paint 3\"",
        "messagebox answered ok (default) -> IDOK",
    })) << r.text();
    // The ignored alt ? must not have opened an About box behind the message box.
    EXPECT_FALSE(r.has("dialog w2 answer ok (default)")) << r.text();
}

TEST_F(ProbeTest, SizeMinimizeAndRestore) {
    // Shrinking to 300 x 200 repaints the whole client area; minimize paints nothing, and restore
    // paints again.
    Session r = run("size 300 200\nminimize\nrestore\nmenu File/Save settings\n");
    EXPECT_TRUE(r.inOrder({"> size 300 200", "paint w1 0 0 300 200 erase",
                           "  0 0 \"client 300 x 200, font 8 x 16, paint 2\"", "> minimize", "> restore",
                           "paint w1 0 0 300 200 erase", "  0 0 \"client 300 x 200, font 8 x 16, paint 3\""}))
        << r.text();
    bool facts = false;
    // The saved settings line holds more text after the window and client sizes, so it is matched
    // as a substring.
    for (const std::string& l : r.lines) facts |= l.find("text \"window 0 0 308 248 client 300 200") != std::string::npos;
    EXPECT_TRUE(facts) << r.text();
    // Without the redraw styles, shrinking uncovers nothing and paints nothing.
    Session plain = run("size 300 200\n", {"noredraw"});
    EXPECT_TRUE(plain.inOrder({"> size 300 200", "end of input: clicking the close box of w1"})) << plain.text();
    EXPECT_FALSE(plain.has("  0 0 \"client 300 x 200, font 8 x 16, paint 2\"")) << plain.text();
}

// Each case lists the caller's view of GetOpenFileNameA. A single pick gives one full path, and
// several picks give the folder followed by the names. When maxfile=15 is too small the call
// returns 0, and the first two bytes hold a number, 16 in that case.
TEST_F(ProbeTest, OpenDialogAsTheCallerSeesIt) {
    struct Case {
        const char* script;
        const char* args;
        const char* seen;
    } cases[] = {
        {"pick /d a.dat\nmenu File/Open...\n", "", "returned 1, nFileOffset 3, buffer /d/a.dat|"},
        {"pick /d a.dat \"b c.dat\"\nmenu File/Open...\n", "", "returned 1, nFileOffset 3, buffer /d|a.dat|b c.dat|"},
        {"pick /d a.dat b.dat\nmenu File/Open...\n", "maxfile=15", "returned 0, first two bytes 16"},
        {"cancel\nmenu File/Open...\n", "", "returned 0, first two bytes 0"},
        {"menu File/Open...\n", "", "returned 0, first two bytes 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Session r = run(c.script, *c.args ? std::vector<std::string>{c.args} : std::vector<std::string>{});
        EXPECT_TRUE(r.has("messagebox owner w1 caption \"probe\" icon information text \"" + std::string(c.seen) + "\""))
            << r.text();
        EXPECT_TRUE(r.has("opendialog owner w1 title \"Open a file\" filter \"Data Files\" \"*.dat\" initial \"" +
                          fs::canonical(folder).string() + "\" flags 0x00080200 nMaxFile " +
                          (*c.args ? "15" : "64")))
            << r.text();
    }
}

// The clipboard export's failure paths, with the exact bytes when it succeeds.
TEST_F(ProbeTest, ClipboardExportAndItsFailures) {
    // Each case names the call to make fail, with "" meaning none, and lists the lines expected in
    // order. A beep and exit 0 follow every outcome.
    struct Case {
        const char* fail;
        std::vector<std::string> expected;
    } cases[] = {
        {"", {"clipboard opened by w1", "clipboard emptied", "clipboard set CF_TEXT 5 bytes \"ab\\r\\n\\0\"",
              "clipboard closed", "beep MB_OK", "exit 0"}},
        {"GlobalAlloc", {"GlobalAlloc failed (injected): 6 bytes", "beep MB_OK", "exit 0"}},
        {"GlobalLock", {"GlobalLock failed (injected): block 0x60000", "beep MB_OK", "exit 0"}},
        {"OpenClipboard", {"OpenClipboard failed (injected): another window holds the clipboard open", "beep MB_OK",
                           "exit 0"}},
        {"SetClipboardData", {"clipboard opened by w1", "clipboard emptied",
                              "SetClipboardData failed (injected): the clipboard did not take the block",
                              "clipboard closed", "beep MB_OK", "exit 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        // The fail line must come before the menu command so that the failure is armed when the
        // export runs.
        std::string script = *c.fail ? "fail " + std::string(c.fail) + "\n" : "";
        Session r = run(script + "menu SaveClip\n");
        EXPECT_TRUE(r.inOrder(c.expected)) << r.text();
        // The success line must not appear once a failure was injected; when nothing was injected,
        // *c.fail is false and the check always passes.
        EXPECT_FALSE(r.has("clipboard set CF_TEXT 5 bytes \"ab\\r\\n\\0\"") && *c.fail) << r.text();
        // An injected failure is handled by the program, so no case may report a fault.
        for (const std::string& l : r.lines) EXPECT_FALSE(l.starts_with("! fault")) << l;
    }
}

// The freeclip and nopaint arguments make the program misbehave on purpose. The probe must report
// the fault and still exit with 0.
TEST_F(ProbeTest, ProgramFaultsAreCaught) {
    struct Case {
        const char* args;
        const char* script;
        const char* fault;
    } cases[] = {
        {"freeclip", "menu SaveClip\n", "! fault: GlobalFree of the block the clipboard owns (refused)"},
        {"nopaint", "", "! fault: WM_PAINT of w1 left the update region invalid (no BeginPaint)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The argument is passed as one word to the program.
        Session r = run(c.script, {c.args});
        EXPECT_TRUE(r.inOrder({c.fault, "exit 0"})) << r.text();
    }
}

// Every script error must stop the run with exit code 2 and appear both on stderr, with the
// program prefix and one newline, and in the transcript.
TEST_F(ProbeTest, ScriptErrorsStopTheRun) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"jump\n", "line 1: unknown action \"jump\""},
        {"# fine\nmenu File/Nothing\n", "line 2: no menu command \"File/Nothing\""},
        {"size 10\n", "line 1: size needs a width and a height"},
        {"size 10 x\n", "line 1: a size must be a whole number from 0 to 32767, not \"x\""},
        {"alt\n", "line 1: alt takes one character, F4 or space"},
        {"fail malloc\n", "line 1: fail takes GlobalAlloc, GlobalLock, OpenClipboard, SetClipboardData or GetOpenFileNameA"},
        {"pick /d\n", "line 1: pick needs a folder and at least one name"},
        {"ok now\n", "line 1: ok takes no arguments"},
        {"meanwhile ok\n", "line 1: meanwhile takes menu, alt, size, minimize, restore, expose or close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Session r = run(c.script);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.errors, "quorvalen-headless: " + std::string(c.message) + "\n");
        EXPECT_TRUE(r.has("! script error: " + std::string(c.message))) << r.text();
    }
    // The transcript stays text: control bytes of the script are echoed escaped.
    Session r = run("jump\x01\n");
    EXPECT_TRUE(r.has("> jump\\x01")) << r.text();
    EXPECT_TRUE(r.has("! script error: line 1: unknown action \"jump\\x01\"")) << r.text();
}

TEST_F(ProbeTest, CommandLineAsTheShellBuildsItOrAsGiven) {
    // The shell-style command line quotes the program path and every argument that is empty or
    // holds a space.
    Session quoted = run("", {"a", "b c", ""});
    EXPECT_TRUE(quoted.start.starts_with("start command-line \"\\\"" + std::string(QV_PROBE_PATH) +
                                         "\\\" a \\\"b c\\\" \\\"\\\"\""))
        << quoted.start;
    // --command-line replaces the built line as it stands; exit=4 inside it proves the arguments
    // were parsed from that text.
    Session given = run("menu File/Save settings\n", {"--command-line", "\"/home/jane.doe/q.exe\" exit=4"});
    EXPECT_TRUE(given.start.starts_with("start command-line \"\\\"/home/jane.doe/q.exe\\\" exit=4\"")) << given.start;
    EXPECT_EQ(given.exitCode, 4);  // lpCmdLine carried the arguments
    bool shown = false;
    for (const std::string& l : given.lines)
        shown |= l.ends_with("command line \\\"/home/jane.doe/q.exe\\\" exit=4\"");
    EXPECT_TRUE(shown) << given.text();
}

// Each call to changes() is expected to report only what happened since the previous call. The
// file that already existed before watch() is never reported.
TEST(FileWatchTest, ReportsFilesCreatedWrittenAndRemoved) {
    fs::path folder = fs::temp_directory_path() / ("qv-file-watch-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "old.txt") << "kept";
    qv::FileWatch watch;
    watch.watch(folder.string());
    EXPECT_TRUE(watch.changes().empty());
    std::ofstream(folder / "q.ini") << "10 20 300 200\r\n";
    std::string ini = (fs::canonical(folder) / "q.ini").string();
    // 15 bytes: 13 characters of text plus \r\n, with control bytes escaped in the report.
    EXPECT_EQ(watch.changes(), std::vector<std::string>{"file created \"" + ini + "\" 15 bytes \"10 20 300 200\\r\\n\""});
    // ofstream truncates the file, so the new size is 8 bytes: 7 characters and \n.
    std::ofstream(folder / "q.ini") << "1 2 3 4\n";
    EXPECT_EQ(watch.changes(), std::vector<std::string>{"file written \"" + ini + "\" 8 bytes \"1 2 3 4\\n\""});
    fs::remove(folder / "q.ini");
    EXPECT_EQ(watch.changes(), std::vector<std::string>{"file removed \"" + ini + "\""});
    fs::remove_all(folder);
}

}  // namespace
}  // namespace qvtest
