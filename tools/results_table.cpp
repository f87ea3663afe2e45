// Reading an ImageJ Results table.
#include "tools/results_table.h"

#include "core/data_file.h"

#include <algorithm>

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view MAJOR_COLUMN = "Major";
constexpr std::string_view MINOR_COLUMN = "Minor";

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool isBlank(std::string_view line) { return trimmed(line).empty(); }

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

// The next line of text (without its LF), advancing at past it.
std::string_view nextLine(std::string_view text, std::size_t& at) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    return line;
}

// The axis of one row in column index: its text, or why it is not an axis.
bool takeAxis(const std::vector<std::string>& fields, int index, std::string_view column, std::string& axis,
              ResultsTable& table) {
    const bool present = index < static_cast<int>(fields.size());
    axis = present ? fields[static_cast<std::size_t>(index)] : std::string();
    if (isDataFileNumber(axis)) return true;
    table.problem = TableProblem::badAxis;
    table.column = column;
    table.found = axis;
    return false;
}

}  // namespace

ResultsTable readResultsTable(std::string_view text) {
    ResultsTable table{TableProblem::none, {}, {}, 0, 0, {}, {}};
    if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
    std::size_t at = 0;
    const std::string_view header = nextLine(text, at);
    if (isBlank(header)) {
        table.problem = TableProblem::empty;
        return table;
    }
    const char separator = separatorOf(header);
    table.columns = splitFields(header, separator);
    const int major = columnIndex(table.columns, MAJOR_COLUMN);
    const int minor = columnIndex(table.columns, MINOR_COLUMN);
    if (major < 0 || minor < 0) {
        table.problem = TableProblem::noAxisColumns;
        return table;
    }
    for (int line = 2; at < text.size(); ++line) {
        const std::string_view row = nextLine(text, at);
        if (isBlank(row)) continue;
        const std::vector<std::string> fields = splitFields(row, separator);
        AxisPair pair;
        table.line = line;
        table.particle = static_cast<int>(table.particles.size()) + 1;
        if (!takeAxis(fields, major, MAJOR_COLUMN, pair.major, table)) return table;
        if (!takeAxis(fields, minor, MINOR_COLUMN, pair.minor, table)) return table;
        table.particles.push_back(std::move(pair));
    }
    return table;
}
