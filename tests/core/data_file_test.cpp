// The data file reader: the example file, the line of every failure, the bad inputs a
// user meets, and what a refused file may and may not change.
#include "core/data_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/data_scanner.h"
#include "tests/support/test_support.h"

using namespace std::string_literals;

namespace {

// The example file of a transect: scale factor 1e-6 (micrometres to metres), two
// circles, one ellipse and one rectangle, one item per line.
const std::string EXAMPLE = "Transect A\n0.000001\n2\n31.5\n28\n1\n40 25\n1\n30 20\n";

// Replaces only the first occurrence of from, which must be present. Patterns such as \n1\n40 use
// the line ends around an item to pick out one line of the example.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Every line end of text replaced by a single space: all items on one line.
std::string onOneLine(const std::string& text) {
    // The first line end is kept, so the set name stays a line of its own and only the items after
    // it share one line.
    const std::size_t firstEnd = text.find('\n');
    std::string result = text.substr(0, firstEnd + 1);
    for (std::size_t i = firstEnd + 1; i < text.size(); ++i) result += text[i] == '\n' ? ' ' : text[i];
    return result;
}

std::string withCrLf(const std::string& text) {
    std::string result;
    // Each \n becomes \r\n; every other byte is copied unchanged.
    for (char c : text) result += c == '\n' ? "\r\n"s : std::string(1, c);
    return result;
}

TEST(DataFile, FormatTextIsTheElevenLineSummary) {
    // 181 bytes over eleven lines, each ending in a line end.
    EXPECT_EQ(181u, std::strlen(FILE_FORMAT_TEXT));
    EXPECT_STREQ(
        "Set_name\nScale_factor\nCircular count\nDiameter\n    ---    \nElliptical count\n"
        "Major_axis Minor_axis\n    ---        ---\nRectangular count\n"
        "Radial_side Tangential_side\n    ---        ---\n",
        FILE_FORMAT_TEXT);
}

TEST(DataFile, ExampleFileOnDiskIsTheTransectExample) {
    TempFolder folder;
    const std::string path = examplePath("transect-a.dat");
    auto state = makeFreshState();
    ASSERT_TRUE(setDataFilePath(*state, path.c_str()));
    MessageRecorder recorder;
    ASSERT_TRUE(readDataFile(*state, nullptr));
    EXPECT_TRUE(recorder.messages().empty());
    // The set name is stored with its line end, and readDataFile stores every value as written,
    // unscaled.
    EXPECT_STREQ("Transect A\n", state->setName);
    EXPECT_EQ(0.000001f, state->scaleFactor);
    EXPECT_EQ(2, state->fileCircles);
    EXPECT_EQ(31.5f, state->circleDiameter[0]);
    EXPECT_EQ(28.0f, state->circleDiameter[1]);
    EXPECT_EQ(1, state->fileEllipses);
    EXPECT_EQ(40.0f, state->ellipseMajor[0]);
    EXPECT_EQ(25.0f, state->ellipseMinor[0]);
    EXPECT_EQ(1, state->fileRects);
    EXPECT_EQ(30.0f, state->rectRadial[0]);
    EXPECT_EQ(20.0f, state->rectTangential[0]);
}

// What a good file leaves in the per-file fields, unscaled.
struct GoodFileCase {
    const char* name;
    std::string text;
    std::string setName;
    // Compared by bits, so -2 and the two zeros are told apart.
    float scale;
    std::vector<float> circles;
    std::vector<std::pair<float, float>> ellipses;  // major, minor as stored
    std::vector<std::pair<float, float>> rects;     // radial, tangential as stored
};

// The float the reader stores for 1e39, a value beyond the float range.
const float INF = std::numeric_limits<float>::infinity();

// Built once and kept for the whole run. Several texts hold embedded NUL bytes, so they are
// std::string literals with the s suffix rather than C strings.
const std::vector<GoodFileCase>& goodFileCases() {
    // Any whitespace separates items, and an ellipse pair may span two lines. An ellipse pair is
    // stored larger axis first, a rectangle pair as written. A factor of 1.00000005 rounds to
    // float 1.0 and is accepted. A count of 1.5 is read as 1, leaving .5 as the radial side and 30
    // as the tangential. A first line of 70 or 300 bytes keeps only its first 63, without the line
    // end, and the digits past the cut are not taken as the scale factor.
    static const std::vector<GoodFileCase> cases = {
        {"example", EXAMPLE, "Transect A\n", 0.000001f, {31.5f, 28.0f}, {{40, 25}}, {{30, 20}}},
        {"CR LF line ends", withCrLf(EXAMPLE), "Transect A\n", 0.000001f, {31.5f, 28.0f}, {{40, 25}}, {{30, 20}}},
        {"all items on one line", onOneLine(EXAMPLE), "Transect A\n", 0.000001f, {31.5f, 28.0f}, {{40, 25}}, {{30, 20}}},
        {"blank lines, tabs and lone CRs", "T\n\n 0.000001\t\r\n\r2\n31.5\f28\v\n1\n40\n25\n1\n30\t20",
         "T\n", 0.000001f, {31.5f, 28.0f}, {{40, 25}}, {{30, 20}}},
        {"trailing text is ignored", EXAMPLE + "this is not read\0\xff"s, "Transect A\n", 0.000001f,
         {31.5f, 28.0f}, {{40, 25}}, {{30, 20}}},
        {"ellipse pair ordered, rectangle pair kept", "S\n1\n0\n2\n25 40\n5 5\n1\n20 30\n", "S\n", 1.0f,
         {}, {{40, 25}, {5, 5}}, {{20, 30}}},
        {"three zero counts", "Empty\n0.5\n0\n0\n0\n", "Empty\n", 0.5f, {}, {}, {}},
        {"zero and negative values and factor", "Signs\n-2\n2\n0\n-3.5\n1\n-1 -4\n1\n0 -2\n", "Signs\n", -2.0f,
         {0.0f, -3.5f}, {{-1, -4}}, {{0, -2}}},
        {"scale factor exactly 1", "S\n1\n0\n0\n0\n", "S\n", 1.0f, {}, {}, {}},
        {"scale factor 1.00000005 stores 1.0", "S\n1.00000005\n0\n0\n0\n", "S\n", 1.0f, {}, {}, {}},
        {"scale factor 0", "S\n0\n1\n7\n0\n0\n", "S\n", 0.0f, {7.0f}, {}, {}},
        {"1e39 is infinity", "S\n1\n1\n1e39\n0\n0\n", "S\n", 1.0f, {INF}, {}, {}},
        {"rectangular count 1.5", "S\n1\n0\n0\n1.5\n30 20\n", "S\n", 1.0f, {}, {}, {{0.5f, 30.0f}}},
        {"count with sign", "S\n1\n+1\n3\n-0\n0\n", "S\n", 1.0f, {3.0f}, {}, {}},
        {"70-character first line", std::string(70, 'a') + "\n0.5\n0\n0\n0\n", std::string(63, 'a'), 0.5f, {}, {}, {}},
        {"300-character first line that ends in digits", std::string(293, 'b') + "0.00001\n0.5\n0\n0\n0\n",
         std::string(63, 'b'), 0.5f, {}, {}, {}},
        {"NUL bytes and binary in the first line", "a\0\x01\xfe\n0.5\n0\n0\n0\n"s, "a\0\x01\xfe\n"s, 0.5f, {}, {}, {}},
        {"no line end after the last pair", "S\n1\n0\n0\n1\n3 4", "S\n", 1.0f, {}, {}, {{3, 4}}},
    };
    return cases;
}

// One state serves every case, so each good read must replace the counts and checked values the
// previous case left.
TEST(DataFile, GoodFilesAreStoredAsWritten) {
    TempFolder folder;
    auto state = makeFreshState();
    for (const GoodFileCase& c : goodFileCases()) {
        SCOPED_TRACE(c.name);
        MessageRecorder recorder;
        ASSERT_TRUE(setDataFilePath(*state, folder.write("good.dat", c.text).c_str()));
        ASSERT_TRUE(readDataFile(*state, nullptr));
        EXPECT_TRUE(recorder.messages().empty());
        // Compares exactly setName.size() bytes, so embedded NULs count, then requires the
        // terminator right after them.
        EXPECT_EQ(c.setName, std::string(state->setName, c.setName.size()));
        EXPECT_EQ('\0', state->setName[c.setName.size()]);
        EXPECT_EQ(bitsOf(c.scale), bitsOf(state->scaleFactor));
        // ASSERT rather than EXPECT ends the case before values are compared under a wrong count.
        ASSERT_EQ(static_cast<int32_t>(c.circles.size()), state->fileCircles);
        for (std::size_t i = 0; i < c.circles.size(); ++i) {
            EXPECT_EQ(bitsOf(c.circles[i]), bitsOf(state->circleDiameter[i])) << i;
        }
        ASSERT_EQ(static_cast<int32_t>(c.ellipses.size()), state->fileEllipses);
        for (std::size_t i = 0; i < c.ellipses.size(); ++i) {
            EXPECT_EQ(bitsOf(c.ellipses[i].first), bitsOf(state->ellipseMajor[i])) << i;
            EXPECT_EQ(bitsOf(c.ellipses[i].second), bitsOf(state->ellipseMinor[i])) << i;
        }
        ASSERT_EQ(static_cast<int32_t>(c.rects.size()), state->fileRects);
        for (std::size_t i = 0; i < c.rects.size(); ++i) {
            EXPECT_EQ(bitsOf(c.rects[i].first), bitsOf(state->rectRadial[i])) << i;
            EXPECT_EQ(bitsOf(c.rects[i].second), bitsOf(state->rectTangential[i])) << i;
        }
    }
}

// A refused file and the line its message names.
struct BadFileCase {
    const char* name;
    std::string text;
    // The line named in the message's first line. Lines follow the file layout, not the physical
    // line ends.
    int line;
};

// Lines follow the layout: set name 1, scale factor 2, circular count 3, diameters from 4, then
// the elliptical count, one line per pair, the rectangular count and its pairs. Items joined onto
// one line, or ended by CR LF, still report the layout line, as the two cases before the count
// cases show.
const std::vector<BadFileCase>& badFileCases() {
    static const std::vector<BadFileCase> cases = {
        // Each item of the example file in turn.
        {"empty file", "", 1},
        {"first line alone", "Transect A\n", 2},
        {"first line without line end", "Transect A", 2},
        {"scale factor a word", replaced(EXAMPLE, "0.000001", "micro"), 2},
        {"scale factor 1.0000002", replaced(EXAMPLE, "0.000001", "1.0000002"), 2},
        {"scale factor 2", replaced(EXAMPLE, "0.000001", "2"), 2},
        {"scale factor 1e39", replaced(EXAMPLE, "0.000001", "1e39"), 2},
        {"scale factor inf", replaced(EXAMPLE, "0.000001", "inf"), 2},
        {"scale factor hexadecimal", replaced(EXAMPLE, "0.000001", "0x1p-20"), 3},
        {"circular count missing", "Transect A\n0.000001\n", 3},
        {"circular count a word", replaced(EXAMPLE, "\n2\n", "\ntwo\n"), 3},
        {"diameter 1 a word", replaced(EXAMPLE, "31.5", "wide"), 4},
        {"lone x for diameter 2", replaced(EXAMPLE, "\n28\n", "\nx\n"), 5},
        {"28x for diameter 2", replaced(EXAMPLE, "\n28\n", "\n28x\n"), 6},
        {"diameter nan", replaced(EXAMPLE, "\n28\n", "\nnan\n"), 5},
        {"diameter 1e without digits", replaced(EXAMPLE, "\n28\n", "\n28e\n"), 5},
        {"diameter 1e+ without digits", replaced(EXAMPLE, "\n28\n", "\n2.8e+\n"), 5},
        {"elliptical count a word", replaced(EXAMPLE, "\n1\n40", "\none\n40"), 6},
        {"ellipse first value a word", replaced(EXAMPLE, "40 25", "x 25"), 7},
        {"ellipse second value a word", replaced(EXAMPLE, "40 25", "40 x"), 7},
        {"rectangular count a word", replaced(EXAMPLE, "\n1\n30", "\nx\n30"), 8},
        {"rectangle second side a word", replaced(EXAMPLE, "30 20", "30 y"), 9},
        {"last line missing", replaced(EXAMPLE, "30 20\n", ""), 9},
        {"40 alone on the ellipse line", replaced(EXAMPLE, "40 25", "40"), 9},
        {"items on one line keep the layout's lines", onOneLine(replaced(EXAMPLE, "\n28\n", "\n28x\n")), 6},
        {"CR LF file keeps the layout's lines", withCrLf(replaced(EXAMPLE, "30 20", "30")), 9},
        // Counts outside the arrays, at each count's line.
        {"circular count -1", replaced(EXAMPLE, "\n2\n", "\n-1\n"), 3},
        {"circular count 1001", replaced(EXAMPLE, "\n2\n", "\n1001\n"), 3},
        {"circular count 99999999999", replaced(EXAMPLE, "\n2\n", "\n99999999999\n"), 3},
        {"elliptical count -1", replaced(EXAMPLE, "\n1\n40", "\n-1\n40"), 6},
        {"elliptical count 1001", replaced(EXAMPLE, "\n1\n40", "\n1001\n40"), 6},
        {"elliptical count 99999999999", replaced(EXAMPLE, "\n1\n40", "\n99999999999\n40"), 6},
        {"rectangular count -1", replaced(EXAMPLE, "\n1\n30", "\n-1\n30"), 8},
        {"rectangular count 1001", replaced(EXAMPLE, "\n1\n30", "\n1001\n30"), 8},
        {"rectangular count 99999999999", replaced(EXAMPLE, "\n1\n30", "\n99999999999\n30"), 8},
        {"rectangular count -4294967295", replaced(EXAMPLE, "\n1\n30", "\n-4294967295\n30"), 8},
        // A circular count of 2.5: 2, then .5 and 31.5 are the diameters, and 28 is taken
        // as the elliptical count; the file runs out at ellipse 4, line 4 + 2 + 4.
        {"circular count 2.5", replaced(EXAMPLE, "\n2\n", "\n2.5\n"), 10},
        // Binary garbage and NUL bytes where numbers belong.
        {"NUL bytes for the scale factor", "Transect A\n\0\0\0\n2\n"s, 2},
        {"binary garbage for a diameter", replaced(EXAMPLE, "31.5", "\x01\xff\xfe\x7f"), 4},
        {"NUL after a count", replaced(EXAMPLE, "\n1\n40", "\n1\0\n40"s), 7},
        {"first line longer than the buffer alone", std::string(200000, 'z') + "\n", 2},
    };
    return cases;
}

// Every case starts from the example already loaded. dataValid must then drop from 1 to 0, and the
// accumulation must stay as the good file left it.
TEST(DataFile, BadFilesAreRefusedAtTheirLineWithOneMessage) {
    TempFolder folder;
    const std::string goodPath = folder.write("good.dat", EXAMPLE);
    for (const BadFileCase& c : badFileCases()) {
        SCOPED_TRACE(c.name);
        auto state = makeFreshState();
        loadFile(*state, goodPath);
        ASSERT_EQ(1, state->dataValid);
        // A full copy of the state before the refusal, for expectAccumulationUnchanged.
        const auto before = std::make_unique<AnalysisState>(*state);

        const std::string path = folder.write("bad.dat", c.text);
        // Bound to the state, the recorder notes dataValid at the moment the box is shown.
        MessageRecorder recorder(state.get());
        // Only the address matters: the message must carry the owner passed to loadFile.
        int owner = 0;
        loadFile(*state, path, &owner);

        ASSERT_EQ(1u, recorder.messages().size());
        const RecordedMessage& message = recorder.messages()[0];
        // The first line as the window has always said it, the reason under it.
        const std::string firstLine = "Data file " + path + ", line " + std::to_string(c.line);
        // The first line ends in a line end, and the reason follows on a single further line.
        EXPECT_EQ(message.text.substr(0, firstLine.size() + 1), firstLine + "\n");
        EXPECT_GT(message.text.size(), firstLine.size() + 1);
        EXPECT_EQ(message.text.find('\n', firstLine.size() + 1), std::string::npos) << "the reason is one line";
        EXPECT_FALSE(message.caption.has_value());
        EXPECT_EQ(MessageIcon::error, message.icon);
        EXPECT_EQ(&owner, message.owner);
        EXPECT_EQ(1, message.dataValidWhenShown) << "dataValid is cleared after the box";
        EXPECT_EQ(0, state->dataValid);
        expectAccumulationUnchanged(*before, *state);
        // Even a refused count out of range leaves every count within 0 to MAX_SHAPES_PER_KIND.
        for (int32_t count : {state->fileCircles, state->fileEllipses, state->fileRects}) {
            EXPECT_GE(count, 0);
            EXPECT_LE(count, MAX_SHAPES_PER_KIND);
        }
    }
}

// A file converted in memory is read as the same bytes on disk would be: the same
// refusal at the same line, the same fields, and the message names the file it came from.
TEST(DataFile, TextInMemoryReadsAsTheSameFileOnDisk) {
    TempFolder folder;
    std::vector<BadFileCase> cases = badFileCases();
    cases.push_back({"the example, read whole", EXAMPLE, 0});
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write("converted.dat", c.text);
        auto fromFile = makeFreshState();
        auto fromText = makeFreshState();
        ASSERT_TRUE(setDataFilePath(*fromFile, path.c_str()));
        ASSERT_TRUE(setDataFilePath(*fromText, path.c_str()));
        // The same path is set in both states so the in-memory read can name the file; only the
        // source of the bytes differs.
        const FileRead onDisk = scanDataFile(*fromFile);
        const FileRead inMemory = scanDataText(*fromText, c.text);
        EXPECT_EQ(onDisk.refusal.kind, inMemory.refusal.kind);
        EXPECT_EQ(onDisk.refusal.line, inMemory.refusal.line);
        EXPECT_EQ(onDisk.setNameBytes, inMemory.setNameBytes);
        // A byte comparison of the whole states: every field the two reads wrote must agree.
        EXPECT_EQ(0, std::memcmp(fromFile.get(), fromText.get(), sizeof(AnalysisState)));
        MessageRecorder recorder(fromText.get());
        // loadDataText reports badData for every refused case and none for the whole example.
        EXPECT_EQ(c.line == 0 ? FileErrorKind::none : FileErrorKind::badData,
                  loadDataText(*fromText, nullptr, c.text).kind);
        if (c.line != 0) {
            ASSERT_EQ(1u, recorder.messages().size());
            const std::string& text = recorder.messages()[0].text;
            EXPECT_EQ("Data file " + path + ", line " + std::to_string(c.line), text.substr(0, text.find('\n')));
        }
    }
}

// Each refused count comes before its shapes. The 7 in every slot of every array must survive, so
// no shape value is stored once a count is refused.
TEST(DataFile, RefusedCountTouchesNoArray) {
    TempFolder folder;
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"circles", "S\n1\n1001\n1\n"},
        {"ellipses", "S\n1\n0\n-1\n1 1\n"},
        {"rectangles", "S\n1\n0\n0\n99999999999\n1 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = makeFreshState();
        float* arrays[] = {state->circleDiameter, state->ellipseMajor, state->ellipseMinor,
                           state->rectRadial, state->rectTangential};
        for (float* values : arrays) {
            for (int i = 0; i < MAX_SHAPES_PER_KIND; ++i) values[i] = 7.0f;
        }
        // The counts start at 5 to show which ones the refused file replaced.
        state->fileCircles = state->fileEllipses = state->fileRects = 5;
        MessageRecorder recorder;
        ASSERT_TRUE(setDataFilePath(*state, folder.write("count.dat", c.text).c_str()));
        EXPECT_FALSE(readDataFile(*state, nullptr));
        EXPECT_EQ(1u, recorder.messages().size());
        for (float* values : arrays) {
            for (int i = 0; i < MAX_SHAPES_PER_KIND; ++i) ASSERT_EQ(7.0f, values[i]) << i;
        }
        // The refused count is not stored; the counts read before it are.
        EXPECT_EQ(std::string(c.name) == "circles" ? 5 : 0, state->fileCircles);
        EXPECT_EQ(std::string(c.name) == "rectangles" ? 0 : 5, state->fileEllipses);
        EXPECT_EQ(5, state->fileRects);
    }
}

// 1000 of each kind is accepted while 1001 is refused among the bad files, so slot 999 is the last
// one filled.
TEST(DataFile, AThousandOfEachKindFitExactly) {
    TempFolder folder;
    std::string text = "Full\n1\n1000\n";
    for (int i = 0; i < 1000; ++i) text += std::to_string(i + 1) + "\n";
    text += "1000\n";
    for (int i = 0; i < 1000; ++i) text += "2 " + std::to_string(i + 3) + "\n";
    text += "1000\n";
    for (int i = 0; i < 1000; ++i) text += std::to_string(i) + " 5\n";
    auto state = makeFreshState();
    ASSERT_TRUE(setDataFilePath(*state, folder.write("full.dat", text).c_str()));
    MessageRecorder recorder;
    ASSERT_TRUE(readDataFile(*state, nullptr));
    EXPECT_EQ(1000, state->fileCircles);
    EXPECT_EQ(1000.0f, state->circleDiameter[999]);
    EXPECT_EQ(1002.0f, state->ellipseMajor[999]);
    EXPECT_EQ(2.0f, state->ellipseMinor[999]);
    EXPECT_EQ(999.0f, state->rectRadial[999]);
    EXPECT_EQ(5.0f, state->rectTangential[999]);
}

TEST(DataFile, RefusedPartsKeepWhatWasReadBeforeTheFailure) {
    TempFolder folder;
    auto state = makeFreshState();
    // Remnants of an earlier file in the sections the refused one does not reach.
    state->fileRects = 4;
    state->rectRadial[0] = 9.0f;
    state->ellipseMinor[0] = 6.0f;
    MessageRecorder recorder;
    // A refused scale factor is stored before it is judged; the 40 of the ellipse is
    // read, its missing partner leaves the cleared 0.
    ASSERT_TRUE(setDataFilePath(*state, folder.write("f.dat", "S\n3\n").c_str()));
    EXPECT_FALSE(readDataFile(*state, nullptr));
    EXPECT_EQ(3.0f, state->scaleFactor);
    ASSERT_TRUE(setDataFilePath(*state, folder.write("f.dat", "S\n1\n1\n5\n1\n40 x").c_str()));
    EXPECT_FALSE(readDataFile(*state, nullptr));
    // The circle 5, the elliptical count 1 and the major axis 40 are stored, then x fails. The
    // rectangle section is never reached, so the remnants 4 and 9.0 stay.
    EXPECT_EQ(1, state->fileEllipses);
    EXPECT_EQ(40.0f, state->ellipseMajor[0]);
    EXPECT_EQ(0.0f, state->ellipseMinor[0]);
    EXPECT_EQ(4, state->fileRects);
    EXPECT_EQ(9.0f, state->rectRadial[0]);
    // One message for each refused file.
    EXPECT_EQ(2u, recorder.messages().size());
}

// A missing file, a file in a missing folder, a folder instead of a file, a path near
// DATA_FILE_PATH_CAPACITY and an empty path. Each must be refused before anything of it is read.
TEST(DataFile, FilesThatCannotBeOpenedNameTheirPath) {
    TempFolder folder;
    const std::string missing = (folder.path() / "no such file.dat").string();
    const std::string inMissingFolder = (folder.path() / "gone" / "a.dat").string();
    // The 250 bytes, the separator and capacity minus 300 bytes leave room for the folder path.
    // The ASSERT below stops the test if the temporary folder's path is too long for that.
    const std::string longMissing = (folder.path() / std::string(250, 'q')).string() + "/" +
                                    std::string(DATA_FILE_PATH_CAPACITY - 300, 'r');
    ASSERT_LT(longMissing.size(), static_cast<std::size_t>(DATA_FILE_PATH_CAPACITY));
    const std::string cases[] = {missing, inMissingFolder, folder.path().string(), longMissing, ""};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path.substr(0, 80));
        auto state = makeFreshState();
        loadFile(*state, examplePath("transect-a.dat"));
        const auto before = std::make_unique<AnalysisState>(*state);
        MessageRecorder recorder(state.get());
        loadFile(*state, path);
        ASSERT_EQ(1u, recorder.messages().size());
        const std::string& text = recorder.messages()[0].text;
        // The first line names the path exactly as given, even when it is empty.
        EXPECT_EQ(text.substr(0, text.find('\n')), "Cannot find file " + path);
        EXPECT_NE(text.find('\n'), std::string::npos) << "a reason under the first line";
        EXPECT_FALSE(recorder.messages()[0].caption.has_value());
        EXPECT_EQ(MessageIcon::error, recorder.messages()[0].icon);
        EXPECT_EQ(1, recorder.messages()[0].dataValidWhenShown);
        EXPECT_EQ(0, state->dataValid);
        expectAccumulationUnchanged(*before, *state);
        EXPECT_STREQ("Transect A\n", state->setName) << "nothing of the file is read";
    }
}

// A refusal quotes the whole word that broke the file, also where the reader's buffer is
// refilled between the number it took ("198") and the bytes that failed (",3").
TEST(DataFile, RefusalQuotesTheWholeWordAcrossABufferRefill) {
    TempFolder folder;
    const std::string head = "S\n1\n2\n";
    // Small offsets split the word itself across the refill: with before = 1, only the leading 1
    // of the word is in the first fill.
    for (std::size_t before : {1u, 2u, 3u, 5u, 20u, 127u, 128u, 129u, 130u, 131u, 200u}) {
        SCOPED_TRACE(before);
        // "198,3" begins `before` bytes ahead of the end of the first fill; more follows.
        const std::string text = head + std::string(SCANNER_BUFFER_SIZE - head.size() - before, ' ') + "198,3\n7\n0\n0\n" +
                                 std::string(300, '\n');
        auto state = makeFreshState();
        ASSERT_TRUE(setDataFilePath(*state, folder.write("comma.dat", text).c_str()));
        MessageRecorder recorder;
        const FileRefusal refusal = readDataFileWithReason(*state, nullptr);
        EXPECT_EQ(refusal.reason, RefusalReason::notANumber);
        EXPECT_EQ(refusal.line, 5);
        // The quoted word includes the 198 already taken as a number, not only the ,3 that failed.
        EXPECT_EQ(std::string(refusal.found, refusal.foundLength), "198,3");
        // A five-byte word fits whole, so it is not marked as cut.
        EXPECT_FALSE(refusal.foundCut);
    }
}

// The box says what the report says: the window's first line, then the reason in the
// report's own words (tools/tests/report_test.cpp holds those words for every reason).
TEST(DataFile, TheBoxGivesTheReasonUnderItsFirstLine) {
    TempFolder folder;
    // Each case pairs a file with two things: the tail of the message's first line after the path,
    // and the single reason line the box must show below it.
    const struct {
        const char* name;
        std::string text;
        std::string firstLine;  // after the path
        std::string reason;
    } cases[] = {
        // 198 is the second diameter; the elliptical count is where ",3" stands.
        {"a decimal comma", replaced(EXAMPLE, "28", "198,3"), ", line 6",
         "expected the number of ellipses, a whole number from 0 to 1000, found \"198,3\" (a decimal comma? numbers use a point)"},
        {"a word for the scale factor", replaced(EXAMPLE, "0.000001", "micrometres"), ", line 2",
         "expected the scale factor, a number, found \"micrometres\""},
        {"a count above the arrays", replaced(EXAMPLE, "\n2\n", "\n1001\n"), ", line 3",
         "the number of circles must be from 0 to 1000, found \"1001\""},
        {"an empty file", "", ", line 1", "the file is empty; it should begin with the set name"},
        {"the last pair missing", EXAMPLE.substr(0, EXAMPLE.rfind("30 20")), ", line 9",
         "the file ends early: the count promised 1 rectangle (2 sides), 0 found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write("bad.dat", c.text);
        auto state = makeFreshState();
        MessageRecorder recorder(state.get());
        loadFile(*state, path);
        ASSERT_EQ(1u, recorder.messages().size());
        // The whole text must match, not only its start.
        EXPECT_EQ(recorder.messages()[0].text, "Data file " + path + c.firstLine + "\n" + c.reason);
    }
    const std::string missing = (folder.path() / "gone.dat").string();
    auto state = makeFreshState();
    MessageRecorder recorder(state.get());
    loadFile(*state, missing);
    ASSERT_EQ(1u, recorder.messages().size());
    // A file that cannot be opened gets its own first line and the reason no such file.
    EXPECT_EQ(recorder.messages()[0].text, "Cannot find file " + missing + "\nno such file");
}

// The words of a refusal are cut to any buffer, always terminated, never written past it,
// and their whole length is returned, as snprintf does.
TEST(DataFile, RefusalWordsStayWithinTheirBuffer) {
    // Zero-initialized, so fields not set here hold zero. Only five bytes of found are filled, and
    // foundLength says how many.
    FileRefusal refusal{};
    refusal.kind = FileErrorKind::badData;
    refusal.reason = RefusalReason::notANumber;
    refusal.line = 5;
    refusal.item = DataItem::circles;
    std::memcpy(refusal.found, "198,3", 5);
    refusal.foundLength = 5;
    const std::string message = "Data file x.dat, line 5";
    const std::string reason = "expected a number, found \"198,3\" (a decimal comma? numbers use a point)";
    const std::string box = message + "\n" + reason;
    // Capacities 0, 1 and 2, and capacities at and one above each text's length, where cutting and
    // termination change.
    for (std::size_t capacity : {std::size_t{0}, std::size_t{1}, std::size_t{2}, message.size(), message.size() + 1,
                                 reason.size(), reason.size() + 1, std::size_t{200}, box.size(), box.size() + 1}) {
        SCOPED_TRACE(capacity);
        char buffer[256];
        std::memset(buffer, '#', sizeof buffer);
        // The return is the full length whatever the capacity, so a caller can size a buffer from
        // a first call with capacity 0.
        EXPECT_EQ(formatRefusalMessage(buffer, capacity, refusal, "x.dat"), message.size());
        if (capacity > 0) {
            // A cut text keeps capacity - 1 bytes and a terminator. With capacity 0, nothing is
            // written.
            EXPECT_EQ(std::string(buffer), message.substr(0, capacity - 1));
        }
        // The byte at index capacity stays '#', so nothing is written past the buffer.
        EXPECT_EQ(buffer[capacity], '#');
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(formatRefusalReason(buffer, capacity, refusal), reason.size());
        if (capacity > 0) {
            EXPECT_EQ(std::string(buffer), reason.substr(0, capacity - 1));
        }
        EXPECT_EQ(buffer[capacity], '#');
        std::memset(buffer, '#', sizeof buffer);
        // withReason joins the first line and the reason with a line end, and counts both in the
        // returned length.
        EXPECT_EQ(formatRefusalMessage(buffer, capacity, refusal, "x.dat", RefusalWords::withReason), box.size());
        if (capacity > 0) {
            EXPECT_EQ(std::string(buffer), box.substr(0, capacity - 1));
        }
        EXPECT_EQ(buffer[capacity], '#');
    }
}

TEST(DataFile, ReportFileErrorFormatsBothKindsWithinBounds) {
    auto state = makeFreshState();
    // The path fills the field up to its last byte, which holds the terminator, the longest path
    // the field can hold. Both messages must carry it whole.
    std::memset(state->dataFilePath, 'p', DATA_FILE_PATH_CAPACITY - 1);
    state->dataFilePath[DATA_FILE_PATH_CAPACITY - 1] = '\0';
    const std::string path(DATA_FILE_PATH_CAPACITY - 1, 'p');
    state->dataValid = 1;
    MessageRecorder recorder(state.get());
    // Without a refusal record no reason line is added, so each text is only its first line.
    reportFileError(*state, FileErrorKind::badData, 3005, nullptr);
    reportFileError(*state, FileErrorKind::cannotOpen, 0, nullptr);
    ASSERT_EQ(2u, recorder.messages().size());
    EXPECT_EQ("Data file " + path + ", line 3005", recorder.messages()[0].text);
    EXPECT_EQ("Cannot find file " + path, recorder.messages()[1].text);
    // Either kind of report clears dataValid.
    EXPECT_EQ(0, state->dataValid);
}

// The writer and the reader agree: what is written is read back value for value, as the
// texts gave it, whichever kinds a file holds.
TEST(DataFile, WrittenFilesReadBackAsGiven) {
    // Forms the reader takes: a leading plus, no digit before or after the point, and an exponent
    // in either letter case.
    const std::string_view diameters[] = {"31.5", "2.8e1", "+.5"};
    const ValuePairText axes[] = {{"40", "25"}, {"1E-3", "-2."}};
    const ValuePairText sides[] = {{"30", "20"}};
    struct Case {
        const char* name;
        DataFileContents contents;
        const char* text;
    };
    // Where text is nullptr, the written file is only read back, not compared. The empty set name
    // writes an empty first line.
    const Case cases[] = {
        {"ellipses only, as fitted particles give them", {"Fitted", "0.000001", {}, axes, {}},
         "Fitted\n0.000001\n0\n2\n40 25\n1E-3 -2.\n0\n"},
        {"circles only, as measured images give them", {"Measured", "1e-6", diameters, {}, {}},
         "Measured\n1e-6\n3\n31.5\n2.8e1\n+.5\n0\n0\n"},
        {"every kind", {"All", "1", diameters, axes, sides}, nullptr},
        {"no shape", {"", "0.5", {}, {}, {}}, "\n0.5\n0\n0\n0\n"},
    };
    TempFolder folder;
    auto state = makeFreshState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = dataFileText(c.contents);
        if (c.text != nullptr) {
            EXPECT_EQ(c.text, text);
        }
        MessageRecorder recorder;
        ASSERT_TRUE(setDataFilePath(*state, folder.write("written.dat", text).c_str()));
        ASSERT_TRUE(readDataFile(*state, nullptr));
        EXPECT_EQ(std::string(c.contents.setName) + "\n", state->setName);
        // stof gives the expected float from the same text, so each stored value is compared with
        // a standard parse of what was written.
        const auto asFloat = [](std::string_view number) { return std::stof(std::string(number)); };
        EXPECT_EQ(asFloat(c.contents.scaleFactor), state->scaleFactor);
        ASSERT_EQ(static_cast<int32_t>(c.contents.circles.size()), state->fileCircles);
        for (std::size_t i = 0; i < c.contents.circles.size(); ++i) {
            EXPECT_EQ(asFloat(c.contents.circles[i]), state->circleDiameter[i]);
        }
        ASSERT_EQ(static_cast<int32_t>(c.contents.ellipses.size()), state->fileEllipses);
        for (std::size_t i = 0; i < c.contents.ellipses.size(); ++i) {
            // The reader puts the larger axis first.
            const float first = asFloat(c.contents.ellipses[i].first);
            const float second = asFloat(c.contents.ellipses[i].second);
            // 1E-3 and -2. are stored as major 0.001 and minor -2.
            EXPECT_EQ(std::max(first, second), state->ellipseMajor[i]);
            EXPECT_EQ(std::min(first, second), state->ellipseMinor[i]);
        }
        ASSERT_EQ(static_cast<int32_t>(c.contents.rectangles.size()), state->fileRects);
        for (std::size_t i = 0; i < c.contents.rectangles.size(); ++i) {
            EXPECT_EQ(asFloat(c.contents.rectangles[i].first), state->rectRadial[i]);
            EXPECT_EQ(asFloat(c.contents.rectangles[i].second), state->rectTangential[i]);
        }
    }
}

// The number form the writer's callers check their values against is the reader's.
TEST(DataFile, NumbersAsTheReaderTakesThem) {
    const struct {
        const char* text;
        bool number;
    } cases[] = {
        {"31.5", true}, {"-2.", true},  {"+.5", true},   {"1E-3", true},  {"7e+05", true}, {"0", true},
        {"", false},    {".", false},   {"-", false},    {"1e", false},   {"1e+", false},  {"1,5", false},
        {"inf", false}, {"nan", false}, {"0x10", false}, {" 1", false},   {"1 ", false},   {"1.2.3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // isDataFileNumber must agree with the table. This includes refusing inf, nan, hexadecimal
        // and any surrounding space.
        EXPECT_EQ(c.number, isDataFileNumber(c.text));
        // A number is exactly what the reader reads as one value, and it reads all of it.
        if (!c.number || std::string_view(c.text).empty()) continue;
        TempFolder folder;
        auto state = makeFreshState();
        MessageRecorder recorder;
        ASSERT_TRUE(setDataFilePath(*state, folder.write("one.dat", "S\n1\n1\n"s + c.text + "\n0\n0\n").c_str()));
        // The file reads whole, so the reader takes the same text as a single value.
        EXPECT_TRUE(readDataFile(*state, nullptr));
    }
}

}  // namespace
