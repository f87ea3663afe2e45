// A Results table as ImageJ or Fiji save it after Analyze Particles with "Fit ellipse":
// a header row, then one row per particle, comma- or tab-separated, with the fitted
// ellipse's axes in the columns Major and Minor (in the image's calibrated unit).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One particle's axes, as the table writes them: the text is carried into the data file
// unchanged, so the numbers are read there exactly as ImageJ wrote them.
struct AxisPair {
    std::string major;
    std::string minor;
};

enum class TableProblem {
    none,
    empty,          // not even a header row
    noAxisColumns,  // the header lacks Major or Minor (or both)
    badAxis,        // a row whose axis is missing or not a number
};

struct ResultsTable {
    TableProblem problem;
    std::vector<AxisPair> particles;     // in table order
    std::vector<std::string> columns;    // the header's column names, trimmed
    // badAxis: where and what.
    int line;              // the row's line in the file, the header being line 1
    int particle;          // the row's number among the particles, from 1
    std::string column;    // "Major" or "Minor"
    std::string found;     // the field as written; empty when the row has no such field
};

// Reads the whole table. The separator is the header's: a tab if it has one, else a
// comma, else a semicolon. Fields may be quoted ("a, b" with "" for a quote); blanks
// around a field, a UTF-8 byte order mark and CR LF line ends are ignored, and so are
// blank lines. Reading stops at the first bad axis.
ResultsTable readResultsTable(std::string_view text);
