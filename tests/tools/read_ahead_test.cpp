// Files read ahead on worker threads and accumulated in order must leave the analysis
// record exactly as loading them one by one does: every byte, the leftovers of refused
// files and the entries past the current counts included, with the same messages in the
// same order, whatever the number of workers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/analysis_state.h"
#include "core/data_file.h"
#include "tests/support/test_support.h"
#include "tools/read_ahead.h"

namespace {

// A file of `count` shapes of each kind, with values that differ from file to file, so
// that whatever one file leaves in the arrays differs from what another leaves.
std::string shapes(int count, int seed) {
    std::string text = "Shapes " + std::to_string(seed) + "\n0.000001\n" + std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i) text += std::to_string(20 + (i * 7 + seed) % 300) + ".5\n";
    text += std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i) text += std::to_string(10 + (i * 3 + seed) % 90) + " " + std::to_string(40 + i % 50) + "\n";
    text += std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i) text += std::to_string(30 + (i + seed) % 70) + ".25 " + std::to_string(25 + i % 60) + "\n";
    return text;
}

// A refusal at every point of the reading, each of which leaves a different part of
// the per-file fields written, and files that load.
struct NamedText {
    const char* name;
    std::string text;
};

std::vector<NamedText> dataFiles() {
    return {
        {"empty", ""},
        {"name-only", "Only a name\n"},
        {"factor-word", "Factor word\nabc\n1\n5\n0\n0\n"},
        {"factor-above-one", "Factor above one\n2\n1\n5\n0\n0\n"},
        {"circle-count", "Circle count\n0.5\nx\n"},
        {"circle-value", "Circle value\n0.5\n3\n1\n2\nx\n"},
        {"ellipse-count", "Ellipse count out of range\n0.5\n1\n4\n1001\n"},
        {"ellipse-missing", "Ellipse values missing\n0.5\n1\n4\n2\n3 2\n5\n"},
        {"rect-count", "Rectangle count negative\n0.5\n0\n0\n-3\n"},
        {"rect-value", "Rectangle value\n0.5\n0\n1\n3 4\n2\n1 2\n3 y\n"},
        {"long-name", std::string(100, 'N') + "\n0.5\n1\n3\n0\n1\n2 1\n"},
        {"nul-name", std::string("Na\0me\n0.5\n1\n3\n0\n0\n", 18)},  // a NUL in the set name
        {"no-shapes", "Nothing\n1\n0\n0\n0\n"},
        {"small", "Small\n0.000001\n2\n3\n4\n1\n5 6\n1\n7 8\n"},
        {"big-a", shapes(1000, 1)},
        {"big-b", shapes(1000, 2)},
        {"medium", shapes(400, 3)},
    };
}

// The first byte at which two records differ, or -1.
std::ptrdiff_t firstDifference(const AnalysisState& a, const AnalysisState& b) {
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    for (std::size_t i = 0; i < sizeof(AnalysisState); ++i) {
        if (x[i] != y[i]) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

struct Load {
    std::unique_ptr<AnalysisState> state;
    std::vector<RecordedMessage> messages;
    std::vector<FileRefusal> refusals;
};

// The files one by one on this thread, as the Open command loads them.
Load loadInOrder(const std::vector<std::string>& files) {
    Load load{makeFreshState(), {}, {}};
    const MessageRecorder recorder;
    for (const std::string& file : files) {
        if (setDataFilePath(*load.state, file.c_str())) load.refusals.push_back(loadDataFile(*load.state, nullptr));
    }
    load.messages = recorder.messages();
    return load;
}

// The same files read ahead by `workers` threads.
Load loadAhead(const std::vector<std::string>& files, std::size_t workers) {
    Load load{makeFreshState(), {}, {}};
    const MessageRecorder recorder;
    std::vector<const char*> paths;
    for (const std::string& file : files) paths.push_back(file.c_str());
    ReadAhead ahead;
    startReadAhead(ahead, paths, workers);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const PreparedFile& prepared = awaitFile(ahead, i);
        if (setDataFilePath(*load.state, paths[i])) {
            load.refusals.push_back(loadPreparedFile(*load.state, prepared, nullptr));
        }
    }
    load.messages = recorder.messages();
    return load;
}

void expectSameLoad(const Load& expected, const Load& actual) {
    EXPECT_EQ(firstDifference(*expected.state, *actual.state), -1) << "first differing byte of the record";
    ASSERT_EQ(expected.messages.size(), actual.messages.size());
    for (std::size_t i = 0; i < expected.messages.size(); ++i) {
        EXPECT_EQ(expected.messages[i].text, actual.messages[i].text);
        EXPECT_EQ(expected.messages[i].caption, actual.messages[i].caption);
        EXPECT_EQ(expected.messages[i].icon, actual.messages[i].icon);
    }
    ASSERT_EQ(expected.refusals.size(), actual.refusals.size());
    for (std::size_t i = 0; i < expected.refusals.size(); ++i) {
        EXPECT_EQ(expected.refusals[i].kind, actual.refusals[i].kind);
        EXPECT_EQ(expected.refusals[i].reason, actual.refusals[i].reason);
        EXPECT_EQ(expected.refusals[i].line, actual.refusals[i].line);
    }
}

class ReadAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const NamedText& file : dataFiles()) paths[file.name] = folder.write(std::string(file.name) + ".dat", file.text);
        paths["missing"] = (folder.path() / "missing.dat").string();
        paths["folder"] = folder.path().string();
        paths["too-long"] = std::string(DATA_FILE_PATH_CAPACITY + 10, 'p');
    }

    std::vector<std::string> list(const std::vector<const char*>& names) {
        std::vector<std::string> files;
        for (const char* name : names) files.push_back(paths.at(name));
        return files;
    }

    TempFolder folder;
    std::map<std::string, std::string> paths;
};

// Refused files at the start, in the middle and at the end of a list long enough for
// the clipboard list to fill up (the note from the eleventh big file on), after files
// of every size, with one to more workers than files.
TEST_F(ReadAheadTest, EveryWorkerCountLeavesTheRecordOfTheOneThreadLoad) {
    const std::vector<std::string> files = list({
        "empty", "factor-above-one", "big-a", "circle-value", "small", "big-b", "ellipse-missing",
        "big-a", "name-only", "big-b", "big-a", "factor-word", "medium", "big-b", "circle-count",
        "big-a", "ellipse-count", "big-b", "too-long", "big-a", "no-shapes", "big-b", "long-name",
        "big-a", "nul-name", "big-b", "missing", "small", "folder", "rect-count", "rect-value",
    });
    const Load expected = loadInOrder(files);
    ASSERT_EQ(expected.state->dataValid, 0);
    ASSERT_GE(expected.state->totalElements, SAVECLIP_CAPACITY);
    for (std::size_t workers = 1; workers <= files.size() + 2; ++workers) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        expectSameLoad(expected, loadAhead(files, workers));
    }
}

// Each refusal right after a big file and right before one, so that it leaves its own
// partial fields over a full record's, and is followed by a file that overwrites less.
TEST_F(ReadAheadTest, EachRefusalLeavesTheSameFieldsBehind) {
    for (const char* refused : {"empty", "name-only", "factor-word", "factor-above-one", "circle-count", "circle-value",
                                "ellipse-count", "ellipse-missing", "rect-count", "rect-value", "missing", "folder"}) {
        SCOPED_TRACE(refused);
        const std::vector<std::string> files = list({"big-a", refused, "small", refused, "big-b", refused});
        const Load expected = loadInOrder(files);
        for (std::size_t workers : {1u, 2u, 3u, 7u}) {
            SCOPED_TRACE("workers " + std::to_string(workers));
            expectSameLoad(expected, loadAhead(files, workers));
        }
    }
}

// The accumulator may stop before the last file (a failure further up): the workers
// still waiting for a slot end with it.
TEST_F(ReadAheadTest, StopsCleanlyWhenNotEveryFileIsTaken) {
    const std::vector<std::string> files = list({"big-a", "big-b", "medium", "small", "big-a", "big-b", "big-a"});
    std::vector<const char*> names;
    for (const std::string& file : files) names.push_back(file.c_str());
    for (std::size_t taken = 0; taken < files.size(); ++taken) {
        ReadAhead ahead;
        startReadAhead(ahead, names, 2);
        for (std::size_t i = 0; i < taken; ++i) EXPECT_EQ(awaitFile(ahead, i).read.refusal.kind, FileErrorKind::none);
    }
}

}  // namespace
