// A Results table as ImageJ or Fiji save it after Analyze Particles with "Fit ellipse":
// a header row, then one row per particle, comma- or tab-separated, with the fitted
// ellipse's axes in the columns Major and Minor (in the image's calibrated unit).
#pragma once

#include <cstddef>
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
    empty,          // nothing but blank lines
    spreadsheet,    // a workbook (.xlsx, a zip file) or Excel's binary .xls, not text
    binary,         // other bytes no text table holds (NUL and other control bytes)
    noHeader,       // the first line holds numbers: the table was saved without headers
    noAxisColumns,  // the header lacks Major or Minor (or both)
    shortRow,       // a row with fewer fields than the header: a table cut short
    badAxis,        // a row whose axis is missing, not a number or not a size
};

// What is wrong with one axis of a row.
enum class AxisFault {
    missing,      // no such field, or an empty one
    notANumber,   // not a number as a data file writes it ("NaN", "12,5", "abc")
    notPositive,  // zero or negative: a particle has a size
    outOfRange,   // 0 or infinite once read as a data file's 32-bit value and scaled
};

struct TableOptions {
    bool skipInvalid = false;  // leave out rows with a bad axis instead of refusing
    // The scale factor the axes will be multiplied by (as the data file reader stores
    // it), so that an axis that would scale to 0 or infinity is caught; 0: not checked.
    float scaleFactor = 0.0f;
};

struct ResultsTable {
    TableProblem problem = TableProblem::none;
    std::vector<AxisPair> particles;   // in table order
    std::vector<std::string> columns;  // the header's column names, trimmed
    // shortRow and badAxis: where and what.
    int line = 0;                // the row's line in the file, counting every line end
    int particle = 0;            // the row's number among the particles, from 1
    std::size_t fields = 0;      // shortRow: the fields the row has
    std::size_t headerFields = 0;  // shortRow: the fields the header has
    std::string column;          // "Major" or "Minor"
    std::string found;           // the field as written; empty when missing
    AxisFault fault = AxisFault::missing;
    // What was left out of a table that was read.
    int summaryRows = 0;             // rows of Analyze > Summarize: Mean, SD, Min, Max
    std::vector<int> skippedLines;   // with skipInvalid: the rows left out, by line
};

// Reads the whole table. The separator is the header's: a tab if it has one, else a
// comma, else a semicolon. Fields may be quoted ("a, b" with "" for a quote); blanks
// around a field and a UTF-8 byte order mark are ignored. CR, LF and CR LF all end a
// line, and blank lines are skipped wherever they stand. Rows labelled Mean, SD, Min or
// Max (in the Label column, or in the unnamed row-label column) are the summary that
// ImageJ's Summarize appends, and are counted, not read. Reading stops at the first row
// cut short or, unless options.skipInvalid, at the first bad axis.
ResultsTable readResultsTable(std::string_view text, const TableOptions& options = {});
