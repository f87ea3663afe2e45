// The machine-readable outputs of quorvalen-report: the fields of the analysis record as
// JSON and as CSV rows, with numbers that read back to the same double, every field's
// unit, each file's set name, and the messages with the reason a file was refused.
#pragma once

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis_state.h"
#include "summary/conduit_table.h"
#include "view/number_format.h"

struct HydraulicSummary;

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

// The report as one JSON tree. Every field is given unless the record holds no data for
// it (null): the extremes need at least one element since the reset, the results at
// least one file read. Then, after filesRefused, the members of extraMembers (an object,
// or null for none), the unit of every field, the files with their set names, and the
// messages.
nlohmann::ordered_json jsonReport(const AnalysisState& state, const LoadSummary& summary,
                                  const nlohmann::ordered_json& extraMembers = {});
void writeJsonReport(std::FILE* out, const AnalysisState& state, const LoadSummary& summary,
                     const nlohmann::ordered_json& extraMembers = {});

// Writes a JSON value and a line end: members and elements one to a line, indented by
// two spaces a level, except that an element of an array stands on one line of its own;
// numbers in their shortest form (a number that is not finite as null); strings as
// writeJsonString writes them.
void writeJson(std::FILE* out, const nlohmann::ordered_json& value);

// One cell of a CSV table: a text is quoted (RFC 4180) and written as UTF-8; a number,
// NA or an empty cell stands bare.
struct CsvCell {
    std::string text;
    bool quoted;
};

inline CsvCell csvText(std::string text) { return {std::move(text), true}; }
inline CsvCell csvBare(std::string text) { return {std::move(text), false}; }

// A column of a CSV table: its name in the header, and its cell in the line of a row.
template <typename Row>
struct CsvColumn {
    std::string name;
    std::function<CsvCell(const Row&)> cell;
};

template <typename Row>
using CsvTable = std::vector<CsvColumn<Row>>;

// One cell, after a comma unless it is the line's first.
void writeCsvCell(std::FILE* out, const CsvCell& cell, bool first);

template <typename Row>
void writeCsvHeader(std::FILE* out, const CsvTable<Row>& table) {
    for (std::size_t c = 0; c < table.size(); ++c) writeCsvCell(out, csvBare(table[c].name), c == 0);
    std::fputc('\n', out);
}

template <typename Row>
void writeCsvRow(std::FILE* out, const CsvTable<Row>& table, const Row& row) {
    for (std::size_t c = 0; c < table.size(); ++c) writeCsvCell(out, table[c].cell(row), c == 0);
    std::fputc('\n', out);
}

// One line of the --per-file table.
struct PerFileRow {
    const LoadedFile& file;
    const ReportMessage* message;        // the file's message; null when there is none
    const AnalysisState* state;          // the record with the file loaded; null when refused
    const HydraulicSummary* hydraulics;  // its summaries; null when refused or not asked for
};

// The --per-file columns of the record: the file's name, its set name, its message and
// reason (empty if none), then every field; non-finite values as NA, fields without data
// and the fields of a refused file empty.
CsvTable<PerFileRow> perFileTable();

// shortestNumberText: the shortest text that reads back to the same double or float.

// A JSON string, with its quotes: UTF-8 whatever the bytes (any other byte read as
// Latin-1), so that every JSON parser reads it.
void writeJsonString(std::FILE* out, std::string_view text);


// The fields grouped by unit, for --help: one line per unit, wrapped to 80 columns.
void writeUnitsHelp(std::FILE* out);
