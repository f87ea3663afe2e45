// The machine-readable outputs of quorvalen-report: the fields of the analysis record as
// JSON and as CSV rows, with numbers that read back to the same double, every field's
// unit, each file's set name, and the messages with the reason a file was refused.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis_state.h"
#include "view/number_format.h"

// One file named on the command line, in the order loaded.
struct LoadedFile {
    std::string path;
    std::string setName;  // the first line of the file without its line end; empty when refused
    bool loaded;
};

// One message of the loads: the text the window shows, and why, when a file was refused.
struct ReportMessage {
    std::string file;    // the file being loaded; empty for a message of no file
    std::string text;
    std::string reason;  // empty when there is none
    int line;            // the line of a refused file's problem; 0 when none
};

// What the loads gave besides the record.
struct LoadSummary {
    std::vector<LoadedFile> files;
    std::vector<ReportMessage> messages;
    int32_t filesRefused = 0;
};

// The set name as a person reads it: the first line without its line end. A name cut at
// its 63 characters loses a UTF-8 sequence that the cut left unfinished.
std::string readableSetName(const AnalysisState& state);

// Every field is written unless the record holds no data for it: the extremes need at
// least one element since the reset, the results at least one file read. Then, after
// filesRefused, extraMembers as they stand (each line "  \"name\": value,\n"), the unit
// of every field, the files with their set names, and the messages.
void writeJsonReport(std::FILE* out, const AnalysisState& state, const LoadSummary& summary,
                     std::string_view extraMembers = {});

// The CSV header: file, setName, message, reason, then the field names, then extraColumns
// as they stand (",name,name").
void writeCsvHeader(std::FILE* out, std::string_view extraColumns = {});

// One CSV row: the file's name, its set name, its message and reason (empty if none) and,
// when state is not null, its fields; non-finite values as NA, fields without data empty;
// then extraFields as they stand. Every text is written as UTF-8.
void writeCsvRow(std::FILE* out, const LoadedFile& file, const ReportMessage* message, const AnalysisState* state,
                 std::string_view extraFields = {});

// shortestNumberText: the shortest text that reads back to the same double or float.

// A JSON string, with its quotes: UTF-8 whatever the bytes (any other byte read as
// Latin-1), so that every JSON parser reads it.
void writeJsonString(std::FILE* out, std::string_view text);

// A CSV text field, always quoted, inner quotes doubled (RFC 4180), as UTF-8.
void writeCsvString(std::FILE* out, const std::string& text);

// The fields grouped by unit, for --help: one line per unit, wrapped to 80 columns.
void writeUnitsHelp(std::FILE* out);
