// Reading an ImageJ Results table.
#include "tables/results_table.h"

#include "core/data_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view MAJOR_COLUMN = "Major";
constexpr std::string_view MINOR_COLUMN = "Minor";
constexpr std::string_view LABEL_COLUMN = "Label";

// The first bytes of the two spreadsheet files a Results table gets mistaken for: a
// workbook (.xlsx, a zip archive) and Excel's older binary format (.xls, OLE2).
constexpr std::string_view SPREADSHEET_SIGNATURES[] = {"PK\x03\x04", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"};

// The labels ImageJ's Analyze > Summarize gives the rows it appends.
constexpr std::string_view SUMMARY_LABELS[] = {"Mean", "SD", "Min", "Max"};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool isBlank(std::string_view line) { return trimmed(line).empty(); }

// A byte that no text table holds: the control characters other than tab, the line ends,
// vertical tab and form feed.
bool isBinaryByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x09 || (byte > 0x0D && byte < 0x20) || byte == 0x7F;
}

TableProblem contentProblem(std::string_view text) {
    for (const std::string_view signature : SPREADSHEET_SIGNATURES) {
        if (text.starts_with(signature)) return TableProblem::spreadsheet;
    }
    if (std::any_of(text.begin(), text.end(), isBinaryByte)) return TableProblem::binary;
    return TableProblem::none;
}

// The separator the header uses, in the order of preference of the formats that write
// such tables: ImageJ's .xls and .txt use tabs, its .csv commas, a spreadsheet in a
// language with a decimal comma semicolons.
char separatorOf(std::string_view header) {
    for (const char candidate : {'\t', ',', ';'}) {
        if (header.find(candidate) != std::string_view::npos) return candidate;
    }
    return ',';
}

// The fields of one line, unquoted and trimmed.
std::vector<std::string> splitFields(std::string_view line, char separator) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    for (std::string& field : fields) field = std::string(trimmed(field));
    return fields;
}

int columnIndex(const std::vector<std::string>& columns, std::string_view name) {
    const auto at = std::find(columns.begin(), columns.end(), name);
    return at == columns.end() ? -1 : static_cast<int>(at - columns.begin());
}

// The next line of text, advancing at past its line end: CR LF, LF or a lone CR (as old
// Mac and some Excel versions write).
std::string_view nextLine(std::string_view text, std::size_t& at) {
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);
    return line;
}

// The table's lines that are not blank, each with its line number.
struct NumberedLine {
    int number;
    std::string_view text;
};

std::vector<NumberedLine> textLines(std::string_view text) {
    std::vector<NumberedLine> lines;
    std::size_t at = 0;
    for (int number = 1; at < text.size(); ++number) {
        const std::string_view line = nextLine(text, at);
        if (!isBlank(line)) lines.push_back({number, line});
    }
    return lines;
}

// A header that is a row of numbers: the table was saved without its column headers.
bool holdsOnlyNumbers(const std::vector<std::string>& fields) {
    bool anyNumber = false;
    for (const std::string& field : fields) {
        if (field.empty()) continue;
        if (!isDataFileNumber(field)) return false;
        anyNumber = true;
    }
    return anyNumber;
}

// The header's fields without the empty ones a trailing separator leaves: a row need
// not repeat them.
std::size_t neededFields(const std::vector<std::string>& columns) {
    std::size_t count = columns.size();
    while (count > 1 && columns[count - 1].empty()) --count;
    return count;
}

// The columns where ImageJ writes a row's label: the Label column, and the unnamed first
// column that holds the row numbers (and a summary row's label when there is no Label
// column).
std::vector<int> labelColumns(const std::vector<std::string>& columns) {
    std::vector<int> indices;
    if (const int label = columnIndex(columns, LABEL_COLUMN); label >= 0) indices.push_back(label);
    if (columns.front().empty()) indices.push_back(0);
    return indices;
}

bool isSummaryRow(const std::vector<std::string>& fields, const std::vector<int>& labels) {
    return std::any_of(labels.begin(), labels.end(), [&](int index) {
        const auto i = static_cast<std::size_t>(index);
        return i < fields.size() && std::find(std::begin(SUMMARY_LABELS), std::end(SUMMARY_LABELS), fields[i]) !=
                                        std::end(SUMMARY_LABELS);
    });
}

// True, with the reason in fault, when the text cannot be a particle's axis.
bool axisFault(const std::string& text, float scaleFactor, AxisFault& fault) {
    if (text.empty()) {
        fault = AxisFault::missing;
    } else if (!isDataFileNumber(text)) {
        fault = AxisFault::notANumber;
    } else if (std::strtod(text.c_str(), nullptr) <= 0.0) {
        fault = AxisFault::notPositive;
    } else {
        // As the data file reader stores it, and as it is scaled there.
        const float stored = std::strtof(text.c_str(), nullptr);
        const double scaled = scaleFactor > 0.0f ? static_cast<double>(stored) * static_cast<double>(scaleFactor) : stored;
        const float kept = static_cast<float>(scaled);
        if (stored > 0.0f && std::isfinite(stored) && kept > 0.0f && std::isfinite(kept)) return false;
        fault = AxisFault::outOfRange;
    }
    return true;
}

struct AxisColumns {
    int major;
    int minor;
};

// One row's axes into pair; false (the fault in table) when either is bad.
bool takeAxes(const std::vector<std::string>& fields, AxisColumns axes, const TableOptions& options, AxisPair& pair,
              ResultsTable& table) {
    const struct {
        int index;
        std::string_view column;
        std::string* text;
    } wanted[] = {{axes.major, MAJOR_COLUMN, &pair.major}, {axes.minor, MINOR_COLUMN, &pair.minor}};
    for (const auto& axis : wanted) {
        const auto index = static_cast<std::size_t>(axis.index);
        *axis.text = index < fields.size() ? fields[index] : std::string();
        if (axisFault(*axis.text, options.scaleFactor, table.fault)) {
            table.column = axis.column;
            table.found = *axis.text;
            return false;
        }
    }
    return true;
}

// Reads the rows after the header; stops at the first that refuses the table.
void readRows(const std::vector<NumberedLine>& lines, char separator, AxisColumns axes, const TableOptions& options,
              ResultsTable& table) {
    const std::size_t needed = neededFields(table.columns);
    const std::vector<int> labels = labelColumns(table.columns);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> fields = splitFields(lines[k].text, separator);
        table.line = lines[k].number;
        table.particle = static_cast<int>(table.particles.size()) + 1;
        if (fields.size() < needed) {
            table.problem = TableProblem::shortRow;
            table.fields = fields.size();
            table.headerFields = needed;
            return;
        }
        if (isSummaryRow(fields, labels)) {
            ++table.summaryRows;
            continue;
        }
        AxisPair pair;
        if (takeAxes(fields, axes, options, pair, table)) {
            table.particles.push_back(std::move(pair));
        } else if (options.skipInvalid) {
            table.skippedLines.push_back(lines[k].number);
        } else {
            table.problem = TableProblem::badAxis;
            return;
        }
    }
    table.line = 0;
    table.particle = 0;
    table.column.clear();
    table.found.clear();
}

}  // namespace

ResultsTable readResultsTable(std::string_view text, const TableOptions& options) {
    ResultsTable table;
    if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
    table.problem = contentProblem(text);
    if (table.problem != TableProblem::none) return table;
    const std::vector<NumberedLine> lines = textLines(text);
    if (lines.empty()) {
        table.problem = TableProblem::empty;
        return table;
    }
    const char separator = separatorOf(lines.front().text);
    table.columns = splitFields(lines.front().text, separator);
    const AxisColumns axes{columnIndex(table.columns, MAJOR_COLUMN), columnIndex(table.columns, MINOR_COLUMN)};
    if (axes.major < 0 || axes.minor < 0) {
        table.problem = holdsOnlyNumbers(table.columns) ? TableProblem::noHeader : TableProblem::noAxisColumns;
        table.line = lines.front().number;
        return table;
    }
    readRows(lines, separator, axes, options, table);
    return table;
}
