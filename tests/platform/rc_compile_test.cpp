// The resource script reader: what it makes of the statements it knows, and that it stops
// the build, with the line, on anything else.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qvtest {
namespace {

namespace fs = std::filesystem;

// One run of the compiler: its exit code (-1 if it did not exit normally), stderr, and the
// generated source file.
struct Compiled {
    int exitCode;
    std::string errors;
    std::string source;
};

class RcCompileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("qv-rc-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The names used by the tests: IDM_A appears as 40001 in the accelerator output, IDD_X
        // gives the dialog id 7 and IDS_ONE the string id 5.
        std::ofstream(folder / "ids.h") << "#define IDM_A 40001\n#define IDD_X 7\n#define IDS_ONE 5\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    Compiled compile(const std::string& script, const std::string& options = "") const {
        std::ofstream(folder / "test.rc") << script;
        // Adjacent string literals join QUORVALEN_SOURCE_DIR to the paths. Options are pasted in
        // raw, so a caller passes flags already separated by spaces.
        std::string command = std::string(QV_PYTHON) + " " + QUORVALEN_SOURCE_DIR "/platform/rc/rc_compile.py --rc " +
                              (folder / "test.rc").string() + " --win32-header " QUORVALEN_SOURCE_DIR
                              "/platform/win32.h --output " + (folder / "out.cpp").string() + " " + options +
                              " 2> " + (folder / "errors.txt").string();
        // The command goes through the shell so that "2>" can send stderr to errors.txt.
        int status = std::system(command.c_str());
        // Errors and output are read whether or not the compile succeeded.
        Compiled c{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read("errors.txt"), read("out.cpp")};
        return c;
    }

    std::string read(const char* name) const {
        // If the file is absent, nothing is copied and the result is an empty string.
        std::ifstream in(folder / name);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path folder;
};

// Each unsupported or malformed input must fail with exit code 1 and an error that starts with the
// compiler prefix.
TEST_F(RcCompileTest, RefusesWhatItDoesNotUnderstand) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"1 BITMAP \"x.bmp\"\n", "test.rc:1: resource type BITMAP is not supported"},
        {"#include \"ids.h\"\n1 MENU\nBEGIN\n  MENUITEM \"A\", IDM_A, GRAYED\nEND\n",
         "test.rc:4: menu item options (GRAYED, CHECKED ...) are not supported"},
        {"1 MENU\nBEGIN\n  POPUP \"A\"\n  BEGIN\n    MENUBARBREAK\n  END\nEND\n",
         "test.rc:5: menu statement not understood: MENUBARBREAK"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  LISTBOX 5, 1, 1, 1, 1\nEND\n",
         "test.rc:3: dialog control LISTBOX is not supported"},
        {"1 DIALOG 0, 0, 10, 10\nMENU 3\nBEGIN\nEND\n", "test.rc:2: dialog statement MENU is not supported"},
        {"STRINGTABLE\nBEGIN\n  NOPE \"x\"\nEND\n", "line 3: NOPE is not defined"},
        {"1 ICON \"missing.ico\"\n", "cannot be read"},
        {"1 ACCELERATORS\nBEGIN\n  \"ab\", 5, ASCII, ALT\nEND\n", "test.rc:3: accelerator key \"ab\" is not one character"},
        {"1 ACCELERATORS\nBEGIN\n  \"a\", 5, FAST\nEND\n", "test.rc:3: accelerator option FAST is not known"},
        {"1 MENU\nBEGIN\n", "the script ends in the middle of a statement"},
        {"STRINGTABLE\nBEGIN\n  5 \"a\"\n  5 \"b\"\nEND\n", "string 5 is defined twice"},
        {"#define X 1\n", "test.rc:1: directive not understood: #define X 1"},
        {"LANGUAGE LANG_FRENCH, SUBLANG_FRENCH\n", "language LANG_FRENCH, SUBLANG_FRENCH is not known here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Compiled r = compile(c.script);
        EXPECT_EQ(r.exitCode, 1);
        // The message is matched as a substring because some messages carry a "test.rc:N:"
        // position and others do not.
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
        EXPECT_TRUE(r.errors.starts_with("rc_compile: error: ")) << r.errors;
    }
}

TEST_F(RcCompileTest, IconFilesAreCheckedAndMissingOnesMayBeAllowed) {
    std::ofstream(folder / "bad.ico") << "not an icon";
    // A file that exists is still checked, and it is rejected for its bad header.
    Compiled bad = compile("1 ICON \"bad.ico\"\n");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.errors.find("not an icon file (bad header)"), std::string::npos) << bad.errors;
    // With --allow-missing-icons, a missing file only warns, and the table still names it as icon
    // 1.
    Compiled allowed = compile("1 ICON \"missing.ico\"\n", "--allow-missing-icons");
    EXPECT_EQ(allowed.exitCode, 0);
    EXPECT_NE(allowed.errors.find("warning: icon file"), std::string::npos) << allowed.errors;
    EXPECT_NE(allowed.source.find("{1, \"missing.ico\", icon1Bytes, 0, icon1Images, 0}"), std::string::npos);
}

// Default styles as the resource compiler gives them, expressions, quotes and keys.
TEST_F(RcCompileTest, TablesCarryDefaultsAndWrittenValues) {
    // The script shows quote doubling in CAPTION, NOT and | style expressions, a caret key, a
    // virtual key with ALT, and a tab escape in a string.
    Compiled r = compile(
        "#include \"ids.h\"\n"
        "LANGUAGE LANG_NEUTRAL, SUBLANG_NEUTRAL\n"
        "IDD_X DIALOG 1, 2, 30, 40\n"
        "CAPTION \"Say \"\"hi\"\"\"\n"
        "BEGIN\n"
        "  CTEXT \"c\", 10, 1, 1, 5, 5\n"
        "  RTEXT \"r\", 11, 1, 1, 5, 5, NOT WS_GROUP\n"
        "  PUSHBUTTON \"p\", IDCANCEL, 1, 1, 5, 5, WS_GROUP | SS_NOPREFIX\n"
        "  ICON 3, -1, 2, 2\n"
        "END\n"
        "2 ACCELERATORS\n"
        "BEGIN\n"
        "  \"^C\", IDM_A\n"
        "  115, 9, VIRTKEY, ALT\n"
        "END\n"
        "STRINGTABLE\n"
        "BEGIN\n"
        "  IDS_ONE, \"tab\\there\"\n"
        "END\n");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // IDCANCEL becomes id 2, "^C" becomes key 3, VIRTKEY with ALT becomes FVIRTKEY | FALT, \t is
    // written as the octal escape \011, and the dialog lists 4 controls.
    const char* expected[] = {
        // No STYLE: WS_POPUP | WS_BORDER | WS_SYSMENU, and CAPTION adds WS_CAPTION.
        "{7, 0x80C80000u, 0x00000000u, 1, 2, 30, 40, \"Say \\\"hi\\\"\", 0, \"\", dialog7Controls, 4}",
        "{\"CTEXT\", \"Static\", \"c\", 0, 10, 1, 1, 5, 5, 0x50020001u, 0x00000000u}",
        "{\"RTEXT\", \"Static\", \"r\", 0, 11, 1, 1, 5, 5, 0x50000002u, 0x00000000u}",
        "{\"PUSHBUTTON\", \"Button\", \"p\", 0, 2, 1, 1, 5, 5, 0x50030080u, 0x00000000u}",
        "{\"ICON\", \"Static\", \"\", 3, -1, 2, 2, 0, 0, 0x50000003u, 0x00000000u}",
        "{static_cast<BYTE>(0), 3, 40001}",
        "{static_cast<BYTE>(FVIRTKEY | FALT), 115, 9}",
        "{5, \"tab\\011here\"}",
        "tables{0x0000,",
    };
    // Each fragment only has to appear somewhere in the generated source.
    for (const char* e : expected) EXPECT_NE(r.source.find(e), std::string::npos) << e << "\n" << r.source;
}

// A text may come from a header that the build generates elsewhere (the version): the
// header is looked for beside the script first, then in each --include-dir.
TEST_F(RcCompileTest, TextsFromAGeneratedHeaderInAnIncludeFolder) {
    fs::create_directories(folder / "generated");
    std::ofstream(folder / "generated" / "version.h") << "#pragma once\n#define ABOUT_TEXT \"App \\\"2.0\\\"\"\n";
    const std::string script =
        "#include \"version.h\"\n"
        "1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT ABOUT_TEXT, -1, 1, 1, 5, 5\nEND\n"
        "STRINGTABLE\nBEGIN\n  2, ABOUT_TEXT\nEND\n";
    // The folder is passed as a flag and its path together, as one options string.
    Compiled r = compile(script, "--include-dir " + (folder / "generated").string());
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_NE(r.source.find("{\"LTEXT\", \"Static\", \"App \\\"2.0\\\"\", 0, -1,"), std::string::npos) << r.source;
    EXPECT_NE(r.source.find("{2, \"App \\\"2.0\\\"\"}"), std::string::npos) << r.source;
    // A name that is a number, not a text, is still no text.
    Compiled number = compile("#include \"ids.h\"\n1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT IDD_X, -1, 1, 1, 5, 5\nEND\n");
    EXPECT_EQ(number.exitCode, 1);
    EXPECT_NE(number.errors.find("expected a quoted text but found IDD_X"), std::string::npos) << number.errors;
    // Without the folder the header is not found.
    EXPECT_EQ(compile(script).exitCode, 1);
}

}  // namespace
}  // namespace qvtest
