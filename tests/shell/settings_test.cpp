// The settings file: where it lies for a given command line, and how its one line is read
// and written.
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One row of the path table: a command line as the process receives it, and the settings path
// expected from it.
struct PathCase {
    const char* commandLine;
    const char* expected;  // nullptr: no settings path
};

// The rows pin the rule down. A quoted program path runs to its closing quote, or to the end when
// the quote is never closed. An unquoted one runs to the first blank or tab. Then the last
// component's extension becomes ".ini", or ".ini" is appended when it has none. For example,
// "C:\Tools\quorvalen.exe" transect.dat ends at the quote, so transect.dat's dot is never seen,
// and quorvalen.exe becomes quorvalen.ini. An empty program path, or one that ends in a separator,
// yields no file.
TEST(DeriveSettingsPath, ReplacesTheProgramsExtensionWhateverStandsAroundIt) {
    const PathCase cases[] = {
        // Quoted, as the desktop's shell builds it, with arguments with and without dots.
        {R"("C:\Program Files\Quorvalen\quorvalen.exe")", R"(C:\Program Files\Quorvalen\quorvalen.ini)"},
        {R"("C:\Tools\quorvalen.exe" transect.dat)", R"(C:\Tools\quorvalen.ini)"},
        {R"("C:\Tools\quorvalen.exe" one two)", R"(C:\Tools\quorvalen.ini)"},
        {R"("/opt/quorvalen/quorvalen-headless" --x a.b.c)", "/opt/quorvalen/quorvalen-headless.ini"},
        // Unquoted: the first letter stays, the path ends at the first blank.
        {R"(C:\Tools\quorvalen.exe transect.dat)", R"(C:\Tools\quorvalen.ini)"},
        {"/usr/bin/quorvalen\targ.dat", "/usr/bin/quorvalen.ini"},
        {"quorvalen.exe", "quorvalen.ini"},
        {"quorvalen", "quorvalen.ini"},
        // Dots in folder names never count; only the last component's extension is replaced.
        {R"("C:\Users\jane.doe\quorvalen.exe")", R"(C:\Users\jane.doe\quorvalen.ini)"},
        {R"("C:\Users\jane.doe\bin\quorvalen" x)", R"(C:\Users\jane.doe\bin\quorvalen.ini)"},
        {"/home/jane.doe/quorvalen", "/home/jane.doe/quorvalen.ini"},
        {R"("C:\My Files.v2\q.exe" arg)", R"(C:\My Files.v2\q.ini)"},
        {"/mixed\\seps.d/q.v2.exe", "/mixed\\seps.d/q.v2.ini"},
        // A dot as the second character.
        {"x.exe", "x.ini"},
        {R"(".\quorvalen.exe" a)", R"(.\quorvalen.ini)"},
        {R"(..\bin\quorvalen.exe)", R"(..\bin\quorvalen.ini)"},
        // A name's leading dots are part of the name.
        {"/opt/.quorvalen", "/opt/.quorvalen.ini"},
        // Blanks before the path, a quote that is never closed.
        {R"(  "C:\q.exe" a)", R"(C:\q.ini)"},
        {R"("C:\a b\q.exe)", R"(C:\a b\q.ini)"},
        // No program named: no settings file.
        {"", nullptr},
        {"   ", nullptr},
        {R"("" quorvalen.exe)", nullptr},
        {R"("C:\Tools\" a)", nullptr},
        {"/usr/bin/", nullptr},
    };
    // Each case checks both the result and the buffer, so a failure must also leave a well-defined
    // string behind.
    for (const PathCase& c : cases) {
        // The command line is printed with any failure, which tells apart rows that would
        // otherwise look alike.
        SCOPED_TRACE(c.commandLine);
        // The buffer is deliberately left uninitialised. Finding "" in it after a failure proves
        // the function writes the terminator itself and does not rely on earlier contents.
        char out[SETTINGS_PATH_CAPACITY];
        bool derived = deriveSettingsPath(c.commandLine, out, sizeof out);
        if (c.expected == nullptr) {
            EXPECT_FALSE(derived);
            EXPECT_STREQ(out, "");
        } else {
            EXPECT_TRUE(derived);
            EXPECT_STREQ(out, c.expected);
        }
    }
}

// Two bounds: arguments never count against the capacity, and the program path's own length does,
// to the exact byte.
TEST(DeriveSettingsPath, LongCommandLinesStayWithinTheBuffer) {
    // Arguments of any length play no part.
    std::string longArguments = "\"/opt/q/quorvalen.exe\" " + std::string(100000, 'a') + ".dat";
    char out[SETTINGS_PATH_CAPACITY];
    // The argument of 100000 letters is far longer than the capacity, yet only the program path is
    // copied, so derivation still succeeds.
    ASSERT_TRUE(deriveSettingsPath(longArguments.c_str(), out, sizeof out));
    EXPECT_STREQ(out, "/opt/q/quorvalen.ini");

    // A program path whose settings path needs exactly the capacity fits; one more does not.
    std::string folder = "/" + std::string(20, 'f') + "/";
    std::string stem = folder + "q";  // the settings path is stem + ".ini" + NUL
    std::string commandLine = "\"" + stem + ".exe\" a";
    char small[64];
    // Filling with '#' shows exactly which bytes the call writes, including whether it writes past
    // the terminator.
    std::fill(std::begin(small), std::end(small), '#');
    // The capacity stem.size() + 5 = 28 holds the 27 characters and the NUL exactly, so this must
    // succeed.
    EXPECT_TRUE(deriveSettingsPath(commandLine.c_str(), small, stem.size() + 5));
    EXPECT_EQ(std::string(small), stem + ".ini");
    std::fill(std::begin(small), std::end(small), '#');
    // The capacity 27 is one byte short, so this must fail rather than truncate the path.
    EXPECT_FALSE(deriveSettingsPath(commandLine.c_str(), small, stem.size() + 4));
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(small[1], '#') << "nothing but the emptied path is written";

    // The folder alone is SETTINGS_PATH_CAPACITY letters long, so the program path cannot fit,
    // whatever follows it.
    std::string tooDeep = "\"/" + std::string(SETTINGS_PATH_CAPACITY, 'd') + "/q.exe\"";
    EXPECT_FALSE(deriveSettingsPath(tooDeep.c_str(), out, sizeof out));
    EXPECT_STREQ(out, "");
}

// A stream holding text, as the settings file would.
std::FILE* streamOf(const std::string& text) {
    // The temporary file has no name and disappears when closed. Rewinding makes the reader start
    // at the first written byte. The caller must fclose the stream.
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    return file;
}

// One reading case: a name for the trace, the file's text, whether reading should succeed, and the
// values expected when it does.
struct ReadCase {
    const char* name;
    std::string text;
    bool read;
    WindowPlacement expected;
};

// The table follows integer conversion with base detection. A leading 0 means octal and 0x means
// hexadecimal; signs are allowed; any white space separates values. Each value must fit in 32
// bits. For example, "08" stops at the 8, giving 0, and the 8 then starts the second value, so the
// result is {0, 8, 1, 2}. Text after the fourth value is never looked at.
TEST(ReadPlacement, ReadsFourLongsAsTheScanfConversionDoes) {
    const ReadCase cases[] = {
        {"one line", "10 20 300 200\n", true, {10, 20, 300, 200}},
        {"any white space", " \t10\n\n20\r\n300\f\v200", true, {10, 20, 300, 200}},
        {"signs", "-10 +20 -0 +300", true, {-10, 20, 0, 300}},
        {"octal", "010 020 0300 0200\n", true, {8, 16, 192, 128}},
        {"hexadecimal", "0x10 0X1f -0x8 +0xA0", true, {16, 31, -8, 160}},
        {"an 8 ends an octal value", "08 1 2\n", true, {0, 8, 1, 2}},
        {"more than four values", "1 2 3 4 5 junk", true, {1, 2, 3, 4}},
        {"text after the fourth", "1 2 3 4junk", true, {1, 2, 3, 4}},
        {"the edges of 32 bits", "-2147483648 2147483647 0x7fffffff -0x80000000", true,
         {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN}},
        {"a million leading zeros", std::string(1000000, '0') + "7 1 2 3", true, {7, 1, 2, 3}},
        {"empty", "", false, {}},
        {"two values", "10 20\n", false, {}},
        {"three values", "10 20 30", false, {}},
        {"a word among them", "10 20 abc 200", false, {}},
        {"a sign alone", "10 - 20 30 40", false, {}},
        {"0x without a digit", "0x 1 2 3", false, {}},
        {"0x before a letter", "0xg 1 2 3", false, {}},
        {"a float", "1.5 2 3 4", false, {}},
        {"above 32 bits", "2147483648 0 0 0", false, {}},
        {"below 32 bits", "0 -2147483649 0 0", false, {}},
        {"hexadecimal above 32 bits", "0 0 0x80000000 0", false, {}},
        {"far above 64 bits", "1 2 3 99999999999999999999999999", false, {}},
        {"a million digits", "1" + std::string(1000000, '9') + " 2 3 4", false, {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* file = streamOf(c.text);
        // The -7 sentinel shows that a failed read writes nothing. This holds even when some
        // values were converted before the failure, as in "10 20".
        const WindowPlacement untouched{-7, -7, -7, -7};
        WindowPlacement placement = untouched;
        EXPECT_EQ(readPlacement(file, placement), c.read);
        std::fclose(file);
        // On success the table's values are expected; on failure, the untouched sentinel.
        const WindowPlacement& expected = c.read ? c.expected : untouched;
        EXPECT_EQ(placement.x, expected.x);
        EXPECT_EQ(placement.y, expected.y);
        EXPECT_EQ(placement.width, expected.width);
        EXPECT_EQ(placement.height, expected.height);
    }
}

// Reads the file in binary, byte by byte, so line ends compare exactly. A file that cannot be
// opened gives "", just as an empty one does.
std::string contentsOf(const std::string& path) {
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
        std::fclose(file);
    }
    return text;
}

// The old file is longer and has two lines. Finding exactly one line afterwards proves the save
// replaces the file rather than overwriting its start, which would leave old text behind.
TEST(SavePlacementFile, ReplacesTheFileWithOneDecimalLineThatReadsBack) {
    std::string path = ::testing::TempDir() + "quorvalen-settings-test.ini";
    {
        std::FILE* old = std::fopen(path.c_str(), "w");
        std::fputs("0x1 0x2 0x3 0x4 and a much longer old line\nsecond line\n", old);
        std::fclose(old);
    }
    const WindowPlacement saved{-8, -8, 1936, 1056};  // a maximised window starts off-screen
    ASSERT_TRUE(savePlacementFile(path.c_str(), saved));
    EXPECT_EQ(contentsOf(path), "-8 -8 1936 1056\n");

    WindowPlacement loaded{};
    // The values written must come back through the reader with their signs intact.
    ASSERT_TRUE(loadPlacementFile(path.c_str(), loaded));
    EXPECT_EQ(loaded.x, -8);
    EXPECT_EQ(loaded.y, -8);
    EXPECT_EQ(loaded.width, 1936);
    EXPECT_EQ(loaded.height, 1056);

    // The extremes are written in full decimal, with INT32_MIN as its eleven characters.
    ASSERT_TRUE(savePlacementFile(path.c_str(), {INT32_MIN, INT32_MAX, 0, 1}));
    EXPECT_EQ(contentsOf(path), "-2147483648 2147483647 0 1\n");
    // The same temporary name is reused by other tests, so the file is removed here.
    std::remove(path.c_str());
}

// The folder named here is not a configuration folder, so saving does not create it and reports
// failure. Loading also fails and leaves the placement as it was, as x staying 5 shows.
TEST(SavePlacementFile, FailsQuietlyWhereNoFileCanBeMade) {
    std::string path = ::testing::TempDir() + "no-such-folder-for-quorvalen/q.ini";
    EXPECT_FALSE(savePlacementFile(path.c_str(), {1, 2, 3, 4}));
    WindowPlacement placement{5, 6, 7, 8};
    EXPECT_FALSE(loadPlacementFile(path.c_str(), placement));
    EXPECT_EQ(placement.x, 5);
}

// ---------------------------------------------------------------- the second line

const std::string FIRST_LINE = "30 40 708 548\n";

// One second-line case: the text after the fixed first line, whether the hydraulics placement
// reads from it, and its values.
struct SecondLineCase {
    const char* name;
    std::string second;  // everything after the first line
    bool read;
    WindowPlacement expected;
};

// Only this version writes a second line, so it is read as strictly as it is written.
const SecondLineCase SECOND_LINES[] = {
    {"as Save settings writes it", "750 40 672 687\n", true, {750, 40, 672, 687}},
    {"without a line end", "750 40 672 687", true, {750, 40, 672, 687}},
    {"with CR LF", "750 40 672 687\r\n", true, {750, 40, 672, 687}},
    {"on a monitor left of and above the primary", "-1400 -300 672 687\n", true, {-1400, -300, 672, 687}},
    {"blanks and tabs around the values", "  750\t40   672 687 \t\n", true, {750, 40, 672, 687}},
    {"the edges of 32 bits", "-2147483648 2147483647 2147483647 1\n", true, {INT32_MIN, INT32_MAX, INT32_MAX, 1}},
    {"a third line is not looked at", "750 40 672 687\nrubbish\n", true, {750, 40, 672, 687}},
    {"missing", "", false, {}},
    {"empty", "\n", false, {}},
    {"blanks only", " \t \r\n", false, {}},
    {"three values", "750 40 672\n", false, {}},
    {"five values", "750 40 672 687 1\n", false, {}},
    {"a word", "hydraulics 750 40 672\n", false, {}},
    {"text after the fourth", "750 40 672 687px\n", false, {}},
    {"a leading zero, octal to the first line's reader", "0750 40 672 687\n", false, {}},
    {"hexadecimal", "0x2ee 40 672 687\n", false, {}},
    {"a plus sign", "+750 40 672 687\n", false, {}},
    {"minus zero", "-0 40 672 687\n", false, {}},
    {"a sign alone", "- 40 672 687\n", false, {}},
    {"a fraction", "750.5 40 672 687\n", false, {}},
    {"commas", "750,40,672,687\n", false, {}},
    {"above 32 bits", "2147483648 40 672 687\n", false, {}},
    {"below 32 bits", "750 -2147483649 672 687\n", false, {}},
    {"far above 64 bits", "750 40 99999999999999999999999 687\n", false, {}},
    {"zero width", "750 40 0 687\n", false, {}},
    {"zero height", "750 40 672 0\n", false, {}},
    {"negative width", "750 40 -672 687\n", false, {}},
    {"longer than any good line", std::string(200, ' ') + "750 40 672 687\n", false, {}},
    {"a NUL inside", std::string("750 40\0 672 687\n", 16), false, {}},
};

// Compares field by field, so a failure names the coordinate that differs.
void expectPlacement(const WindowPlacement& actual, const WindowPlacement& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
}

// Writes in binary so that CR LF and embedded NUL bytes reach the file as given. Each case reuses
// one name and overwrites it; the caller removes it.
std::string writtenSettings(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return path;
}

// The second line accepts only plain decimal values. It refuses a plus sign, -0, leading zeros,
// hexadecimal, a zero or negative size, trailing text, a NUL, and any line longer than a
// well-formed one. Meanwhile the first line loads the same in every case.
TEST(SettingsFile, ReadsTheSecondLineStrictly) {
    for (const SecondLineCase& c : SECOND_LINES) {
        SCOPED_TRACE(c.name);
        const std::string path = writtenSettings("quorvalen-second-line.ini", FIRST_LINE + c.second);
        const SettingsFile file = loadSettingsFile(path.c_str());
        EXPECT_EQ(file.hydraulicsLoaded, c.read);
        // A refused second line's values are not compared; only the flag tells whether they hold
        // anything.
        if (c.read) expectPlacement(file.hydraulics, c.expected);
        EXPECT_TRUE(file.mainLoaded);
        expectPlacement(file.main, {30, 40, 708, 548});
        std::remove(path.c_str());
    }
}

// Whatever the second line holds, a first line of four values reads as the reader of
// every earlier version reads it, which stops after the fourth value. (A first line of
// fewer values ran on into the next line in those versions too; Save settings never
// writes one.)
TEST(SettingsFile, ReadsTheFirstLineAsBeforeWithAnySecondLine) {
    // These include octal and hexadecimal, trailing old text, a CR, and a word that the old reader
    // refuses.
    const char* firstLines[] = {"30 40 708 548", "0x1e 050 708 548", "-8 -8 1936 1056 and old text", "1 2 3 4\r",
                                "abc 1 2 3", "1 2 3 4"};
    for (const char* first : firstLines) {
        // The reference is what readPlacement makes of the first line alone. The combined file
        // must give the same verdict and the same values, so the second line must never leak into
        // the first's reading.
        std::FILE* alone = streamOf(first);
        WindowPlacement before{-7, -7, -7, -7};
        const bool readBefore = readPlacement(alone, before);
        std::fclose(alone);
        for (const SecondLineCase& c : SECOND_LINES) {
            SCOPED_TRACE(std::string(first) + " / " + c.name);
            const std::string path = writtenSettings("quorvalen-first-line.ini", first + std::string("\n") + c.second);
            const SettingsFile file = loadSettingsFile(path.c_str());
            EXPECT_EQ(file.mainLoaded, readBefore);
            if (readBefore) expectPlacement(file.main, before);
            std::remove(path.c_str());
        }
    }
}

// The second line is found by its line break, not by where the first line's reading stopped. So a
// first line the old reader refuses does not hide a good second line.
TEST(SettingsFile, GarbageFirstLineLeavesAGoodSecondLineRead) {
    const std::string path = writtenSettings("quorvalen-garbage-first.ini", "window here\n750 40 672 687\n");
    const SettingsFile file = loadSettingsFile(path.c_str());
    EXPECT_FALSE(file.mainLoaded);
    EXPECT_TRUE(file.hydraulicsLoaded);
    expectPlacement(file.hydraulics, {750, 40, 672, 687});
    std::remove(path.c_str());
}

TEST(SavePlacementFile, WritesTheHydraulicsWindowOnASecondLineThatBothReadersTakeRightly) {
    const std::string path = writtenSettings("quorvalen-two-lines.ini", "1 2 3 4\n5 6 7 8\n");
    // With no hydraulics placement, the old two-line file is replaced by a single line.
    ASSERT_TRUE(savePlacementFile(path.c_str(), {30, 40, 708, 548}, nullptr));
    EXPECT_EQ(contentsOf(path), "30 40 708 548\n");  // no place known: the file has one line

    const WindowPlacement hydraulics{-1400, 2147483647, 672, 687};
    // With one, the second line is written in plain decimal, which is all the strict second-line
    // reader accepts.
    ASSERT_TRUE(savePlacementFile(path.c_str(), {30, 40, 708, 548}, &hydraulics));
    EXPECT_EQ(contentsOf(path), "30 40 708 548\n-1400 2147483647 672 687\n");
    const SettingsFile file = loadSettingsFile(path.c_str());
    ASSERT_TRUE(file.mainLoaded && file.hydraulicsLoaded);
    expectPlacement(file.main, {30, 40, 708, 548});
    expectPlacement(file.hydraulics, hydraulics);
    WindowPlacement old{};
    // This reader stops after four values, so the new second line does not disturb it.
    ASSERT_TRUE(loadPlacementFile(path.c_str(), old));  // the reader of earlier versions
    expectPlacement(old, {30, 40, 708, 548});
    std::remove(path.c_str());
}

// Each window is moved so that it lies wholly inside the work area, keeping its size. A window
// larger than the work area takes the work area's rectangle. Past the right edge: x = 1280 - 668 =
// 612. Past the bottom: y = 992 - 664 = 328. The INT32_MAX and INT32_MIN case must not overflow
// while computing the far edges.
TEST(ClampedToWorkArea, KeepsTheWholeWindowOnTheMonitor) {
    struct Case {
        const char* name;
        WindowPlacement window;
        WindowPlacement work;
        WindowPlacement expected;
    };
    // A work area starting at 0, 0. The other rows use work areas with negative or nonzero
    // origins.
    const WindowPlacement screen{0, 0, 1280, 992};
    const Case cases[] = {
        {"inside stays", {500, 100, 668, 664}, screen, {500, 100, 668, 664}},
        {"touching the edges stays", {612, 328, 668, 664}, screen, {612, 328, 668, 664}},
        {"past the right edge", {1000, 100, 668, 664}, screen, {612, 100, 668, 664}},
        {"past the bottom, under the taskbar", {500, 900, 668, 664}, screen, {500, 328, 668, 664}},
        {"left of and above", {-300, -50, 668, 664}, screen, {0, 0, 668, 664}},
        {"far off", {-5000, 3000, 668, 664}, screen, {0, 328, 668, 664}},
        {"larger than the work area", {100, 100, 2000, 1200}, screen, {0, 0, 1280, 992}},
        {"the ends of 32 bits", {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX}, screen, {0, 0, 1280, 992}},
        {"a second monitor left of the first", {-1500, 200, 668, 664}, {-1920, 0, 1920, 1040}, {-1500, 200, 668, 664}},
        {"a work area beside a left taskbar", {10, 10, 300, 200}, {48, 0, 1232, 1024}, {48, 10, 300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectPlacement(clampedToWorkArea(c.window, c.work), c.expected);
    }
}

}  // namespace

namespace {

// An installed program's settings: beside it where the user may write, else in the user's
// configuration folder ($XDG_CONFIG_HOME, or ~/.config when that is unset or relative).
TEST(RelocateSettingsPath, AnUnwritableProgramFolderSendsTheFileToTheConfigFolder) {
    // As the case names show, each environment gives, in order, whether the program's folder is
    // writable, the XDG_CONFIG_HOME value, and the home folder.
    struct Case {
        const char* what;
        SettingsEnvironment environment;
        const char* expected;
    } cases[] = {
        {"writable folder: beside the program", {true, "/home/u/.cfg", "/home/u"}, "/usr/bin/quorvalen.ini"},
        {"XDG_CONFIG_HOME", {false, "/home/u/.cfg", "/home/u"}, "/home/u/.cfg/quorvalen/quorvalen.ini"},
        {"XDG_CONFIG_HOME unset", {false, nullptr, "/home/u"}, "/home/u/.config/quorvalen/quorvalen.ini"},
        {"XDG_CONFIG_HOME empty", {false, "", "/home/u"}, "/home/u/.config/quorvalen/quorvalen.ini"},
        {"XDG_CONFIG_HOME relative", {false, "cfg", "/home/u"}, "/home/u/.config/quorvalen/quorvalen.ini"},
        {"neither: stays beside the program", {false, nullptr, nullptr}, "/usr/bin/quorvalen.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The path starts beside the program. Relocation rewrites it in place, moving it under a
        // subfolder of the configuration folder.
        char path[SETTINGS_PATH_CAPACITY] = "/usr/bin/quorvalen.ini";
        // The result is ignored here; the cases check only the path left behind.
        relocateSettingsPath(path, sizeof path, c.environment);
        EXPECT_STREQ(path, c.expected);
    }
    // A configuration folder longer than the capacity cannot be named. Relocation must report
    // failure and keep the path beside the program.
    std::string deep = "/" + std::string(SETTINGS_PATH_CAPACITY, 'd');
    char path[SETTINGS_PATH_CAPACITY] = "/usr/bin/quorvalen.ini";
    EXPECT_FALSE(relocateSettingsPath(path, sizeof path, {false, deep.c_str(), nullptr}));
    EXPECT_STREQ(path, "/usr/bin/quorvalen.ini");  // too deep to name: left as it was
}

// Saving into a configuration folder that does not exist yet creates it, private to the
// user; the file then reads back.
TEST(SavePlacementFile, CreatesTheConfigFoldersOnSave) {
    // The process id keeps the root unique, so concurrent runs of the suite do not share folders.
    std::string root = testing::TempDir() + "qv-config-" + std::to_string(getpid());
    // None of these folders exists yet. The save must create the whole chain up to the file.
    std::string path = root + "/new/.config/quorvalen/quorvalen.ini";
    ASSERT_TRUE(savePlacementFile(path.c_str(), WindowPlacement{10, 20, 300, 200}));
    WindowPlacement read{};
    ASSERT_TRUE(loadPlacementFile(path.c_str(), read));
    EXPECT_EQ(read.width, 300);
    struct stat info {};
    ASSERT_EQ(stat((root + "/new/.config/quorvalen").c_str(), &info), 0);
    // The mask drops the file-type bits; 0700 means only the owner may read, write or enter the
    // folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::string other = root + "/elsewhere/program.ini";  // only the config folder is made
    EXPECT_FALSE(savePlacementFile(other.c_str(), WindowPlacement{1, 2, 3, 4}));
    // The single quotes keep the path as one argument to rm.
    std::system(("rm -rf '" + root + "'").c_str());
}

}  // namespace
