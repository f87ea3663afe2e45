// Shared pieces of the torture suite.
#include "tests/torture/torture_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/fuzz/fuzz_checks.h"

const char EXAMPLE_FILE[] = "Transect A\n0.000001\n2\n31.5\n28\n1\n40 25\n1\n30 20\n";

// Writes in blocks of perBlock chunks, then the remainder one chunk at a time; ASSERT_NE returns
// from this function when the open fails, so then nothing is written.
void writeRepeated(const std::string& path, const std::string& head, const std::string& chunk,
                   std::size_t count, const std::string& tail) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    // Many copies of the chunk per write: a few hundred writes for 100 MB.
    std::string block;
    // About 1 MiB of chunks per block: a 100-byte chunk gives 10485 copies, a chunk larger than 1
    // MiB gives 1, and an empty chunk gives 0, which skips the block loop.
    const std::size_t perBlock = chunk.empty() ? 0 : std::max<std::size_t>(1, (1 << 20) / chunk.size());
    for (std::size_t i = 0; i < perBlock; ++i) block += chunk;
    std::fwrite(head.data(), 1, head.size(), file);
    std::size_t left = count;
    while (left >= perBlock && perBlock > 0) {
        std::fwrite(block.data(), 1, block.size(), file);
        left -= perBlock;
    }
    // What the whole blocks left over: a count of 25000 with 10485 per block leaves 4030 single
    // writes.
    for (; left > 0; --left) std::fwrite(chunk.data(), 1, chunk.size(), file);
    std::fwrite(tail.data(), 1, tail.size(), file);
    ASSERT_EQ(std::fclose(file), 0);
}

LoadOutcome loadPath(AnalysisState& state, const std::string& path) {
    // The recorder is made before the load and read after it.
    MessageRecorder recorder;
    // EXPECT_TRUE does not stop the test, so the load still runs when the path did not fit.
    EXPECT_TRUE(setDataFilePath(state, path.c_str())) << path.size() << " bytes";
    loadDataFile(state, nullptr);
    return {state.dataValid == 1, recorder.messages()};
}

std::string changedAccumulation(const AnalysisState& before, const AnalysisState& after) {
    const char* field = changedAccumulatedField(before, after);
    // A null name means nothing changed; it maps to an empty string, since a std::string cannot be
    // built from a null pointer.
    return field != nullptr ? field : "";
}

std::string badDataMessage(const std::string& path, int line) {
    return "Data file " + path + ", line " + std::to_string(line);
}

std::string cannotFindMessage(const std::string& path) { return "Cannot find file " + path; }

// Cuts at the last line end only: "box\nline\nreason" gives "box\nline"; text with no line end
// makes rfind return npos and comes back whole.
std::string withoutReason(const std::string& text) { return text.substr(0, text.rfind('\n')); }
