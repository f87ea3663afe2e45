// Shared pieces of the torture suite: big files written in chunks and one load through
// the whole path with what it showed. The temporary folder and the recording showMessage
// are the shared test helpers'.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/analysis_state.h"
#include "tests/support/test_support.h"

// Writes head, then chunk repeated count times, then tail, without holding the whole
// file in memory.
void writeRepeated(const std::string& path, const std::string& head, const std::string& chunk,
                   std::size_t count, const std::string& tail);

// The example file of the data format: two circles, one ellipse, one rectangle.
extern const char EXAMPLE_FILE[];

struct LoadOutcome {
    bool accepted;                // dataValid after the load
    std::vector<RecordedMessage> messages;  // every message the load showed
};

// Sets dataFilePath (which must fit) and loads the file into state.
LoadOutcome loadPath(AnalysisState& state, const std::string& path);

// The fields that a refused file must leave alone, compared byte for byte (NaN too).
// Returns the name of the first that changed, or an empty string.
std::string changedAccumulation(const AnalysisState& before, const AnalysisState& after);

// "Data file <path>, line <line>".
std::string badDataMessage(const std::string& path, int line);
// "Cannot find file <path>".
std::string cannotFindMessage(const std::string& path);
// A refusal's box without the reason on its last line: the message as it always was (a
// path may hold a line end of its own; a reason never does).
std::string withoutReason(const std::string& text);
