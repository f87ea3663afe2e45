// The words for a Results table that gives no particles.
#include "tables/table_problem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// The advice shared by the spreadsheet and binary-file problems, so both cases tell the person the
// same way to save the table again.
const char SAVE_AS_CSV[] =
    "save the Results table as CSV (in ImageJ, File > Save As in the Results window; in a "
    "spreadsheet, Save As > CSV)";

// Joins the column names into one comma-separated text, each name in double quotes and passed
// through printable so that a control byte in a header cannot break the line. For example, {Area,
// Major} gives "Area", "Major", and an empty list gives empty text.
std::string columnList(const std::vector<std::string>& columns) {
    std::string list;
    // The separator depends on whether anything has been written yet: the first name gets only its
    // opening quote, and each later name gets a comma and space before it.
    for (const std::string& column : columns) list.append(list.empty() ? "\"" : ", \"").append(printable(column)).append("\"");
    return list;
}

// Builds the words for a bad axis from the axis column's name and the text found in it. The found
// text is quoted and made printable, and AxisFault picks the wording.
std::string axisProblemWords(const ResultsTable& table) {
    const std::string found = "\"" + printable(table.found) + "\"";
    switch (table.fault) {
        case AxisFault::missing: return "no " + table.column + " axis";
        case AxisFault::notANumber:
            // A comma in the found text, as in "1,5", points to a decimal comma, so the words also
            // say that numbers use a point. isSkippable treats this same case as one to mend
            // rather than to skip.
            if (table.found.find(',') != std::string::npos)
                return "the " + table.column + " axis " + found + " is not a number (a decimal comma? numbers use a point)";
            return "the " + table.column + " axis " + found + " is not a number";
        case AxisFault::notPositive: return "the " + table.column + " axis " + found + " is zero or negative";
        case AxisFault::outOfRange:
            // The text was read as a positive number, but scaling it to metres as a float turned
            // it into 0 or infinity.
            return "the " + table.column + " axis " + found + " is 0 or infinite once scaled to metres as a 32-bit value";
    }
    // Reached only for an AxisFault value that no case names; the words are then empty.
    return {};
}

// A decimal comma is mended in the table, not by leaving its rows out.
bool isSkippable(const ResultsTable& table) {
    // The row can be skipped for every fault except notANumber with a comma in the found text.
    return table.fault != AxisFault::notANumber || table.found.find(',') == std::string::npos;
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    // Each char is cast to unsigned char before std::tolower, because a negative char value other
    // than EOF is undefined behaviour for it.
    return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           }) != text.end();
}

// The one column whose name holds the word (scikit-image's "major_axis_length",
// CellProfiler's "AreaShape_MajorAxisLength"), or empty when none or several do.
std::string onlyColumnNaming(const std::vector<std::string>& columns, std::string_view word) {
    std::string found;
    for (const std::string& column : columns) {
        if (!containsIgnoringCase(column, word)) continue;
        // A second matching column makes the choice ambiguous, so the function gives up with empty
        // text instead of guessing.
        if (!found.empty()) return {};
        found = column;
    }
    return found;
}

// A table with neither column may come from another program that names the fitted
// ellipse's axes its own way: ticking "Fit ellipse" in ImageJ would not help there.
std::string missingColumnsHint(const ResultsTable& table, bool major, bool minor) {
    const std::string majorLike = onlyColumnNaming(table.columns, "major");
    const std::string minorLike = onlyColumnNaming(table.columns, "minor");
    // The rename hint appears only when Major and Minor are both absent and each word is found in
    // exactly one column, and those are two different columns. Any other case gets the
    // ellipse-fitting hint: one of the columns present, a word matched by no column or by several,
    // or both words in one column such as "major_minor".
    if (major || minor || majorLike.empty() || minorLike.empty() || majorLike == minorLike)
        return "tick \"Fit ellipse\" in Analyze > Set Measurements before Analyze Particles";
    return "if \"" + printable(majorLike) + "\" and \"" + printable(minorLike) +
           "\" hold the fitted ellipse's full axes, rename them Major and Minor";
}

std::string missingColumnsWords(const ResultsTable& table) {
    // The match is exact and case-sensitive, so a column named "major" counts as absent here,
    // although onlyColumnNaming may then offer it for renaming.
    const bool major = std::find(table.columns.begin(), table.columns.end(), "Major") != table.columns.end();
    const bool minor = std::find(table.columns.begin(), table.columns.end(), "Minor") != table.columns.end();
    // When both columns are absent, both are named. Otherwise the check on major decides which
    // single column the words name.
    const std::string lacking = !major && !minor ? "Major and Minor columns" : major ? "Minor column" : "Major column";
    return "has no " + lacking + " (its columns: " + columnList(table.columns) + "); " +
           missingColumnsHint(table, major, minor);
}

// Why a table that was read gives no particle.
std::string noParticleWords(const ResultsTable& table) {
    // With no summary row and no skipped line, the table was a header only. Otherwise both counts
    // are shown: 2 summary rows and 1 invalid line give "(2 summary, 1 invalid)".
    if (table.summaryRows == 0 && table.skippedLines.empty()) return "holds no particle: a header and no row";
    return "holds no particle: every row was left out (" + std::to_string(table.summaryRows) + " summary, " +
           std::to_string(table.skippedLines.size()) + " invalid)";
}

}  // namespace

// Turns the reader's problem code into words. atLine is true for problems tied to a row or to the
// header line, and false for problems with the whole file, whose words follow the file name.
TableProblemWords tableProblemWords(const ResultsTable& table) {
    switch (table.problem) {
        case TableProblem::none:
            // A table with no problem and at least one particle gets empty words, which callers
            // read as success.
            if (!table.particles.empty()) return {};
            return {false, noParticleWords(table)};
        case TableProblem::empty: return {false, "is empty: a Results table begins with its header row"};
        case TableProblem::spreadsheet:
            return {false, std::string("is a spreadsheet workbook, not a text table: ") + SAVE_AS_CSV};
        case TableProblem::binary:
            return {false, std::string("is not a text table (it holds binary bytes): ") + SAVE_AS_CSV};
        case TableProblem::noHeader:
            return {true, "the first line holds numbers, not column names: save the table with its headers "
                          "(in ImageJ, tick \"Save column headers\" in Edit > Options > Input/Output)"};
        case TableProblem::noAxisColumns: return {false, missingColumnsWords(table)};
        case TableProblem::shortRow:
            return {true, "the row has " + std::to_string(table.fields) + " of " + std::to_string(table.headerFields) +
                              " fields: the table may have been cut short"};
        case TableProblem::badAxis:
            // Only badAxis fills in the particle number and the skippable flag; every other case
            // leaves them at 0 and false.
            return {true, axisProblemWords(table), table.particle, isSkippable(table)};
    }
    return {};
}

// Keeps each byte from 0x20 upward except 0x7F, so bytes above 0x7F (UTF-8 text, for instance)
// pass unchanged. Each other byte becomes four characters: a newline, 0x0A, is written as \x0A.
std::string printable(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        // Eight chars hold the four written characters and the terminating null with room to
        // spare.
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        shown += escaped;
    }
    return shown;
}
