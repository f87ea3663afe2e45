// The machine-readable outputs of quorvalen-report.
#include "tools/report_output.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/measures.h"
#include "core/utf8.h"

namespace {

// Which fields of the record mean something depends on what has been read since the reset.
enum class FieldGroup { count, extreme, result };

// A unit as the JSON names it and as --help says it. Every length is the file's
// measurement times its scale factor, which converts it to metres; eccentricity and the
// side ratios have no unit.
struct Unit {
    const char* json;
    const char* help;
};

constexpr Unit METRES{"m", "metres"};
constexpr Unit RATIO{"1", "no unit"};
constexpr Unit COUNT{"count", "counts"};
constexpr Unit FLAG{"flag", "0 or 1"};

// The order in which --help lists them.
constexpr const Unit* UNITS_IN_HELP[] = {&METRES, &RATIO, &COUNT, &FLAG};

struct ReportField {
    const char* name;
    FieldGroup group;
    int32_t AnalysisState::*count;
    double AnalysisState::*real;
    const Unit* unit;
};

using S = AnalysisState;

constexpr ReportField countField(const char* name, int32_t S::*count, const Unit* unit = &COUNT) {
    return {name, FieldGroup::count, count, nullptr, unit};
}
constexpr ReportField extremeField(const char* name, double S::*real) {
    return {name, FieldGroup::extreme, nullptr, real, &METRES};
}
constexpr ReportField resultField(const char* name, double S::*real, const Unit* unit = &METRES) {
    return {name, FieldGroup::result, nullptr, real, unit};
}

// The counts and the extremes, then each accumulated measure's mean and SD (after the
// circularized values' the rest of their results).
constexpr ReportField COUNT_AND_EXTREME_FIELDS[] = {
    countField("filesRead", &S::filesRead),
    countField("totalElements", &S::totalElements),
    countField("totalCircles", &S::totalCircles),
    countField("totalEllipses", &S::totalEllipses),
    countField("totalRects", &S::totalRects),
    countField("dataValid", &S::dataValid, &FLAG),
    extremeField("narrowestDiameter", &S::narrowestDiameter),
    extremeField("widestDiameter", &S::widestDiameter),
};

constexpr std::size_t REPORT_FIELD_COUNT =
    std::size(COUNT_AND_EXTREME_FIELDS) + 2 * MEASURE_COUNT + std::size(CIRCULARIZED_SPREAD_RESULTS);

constexpr std::array<ReportField, REPORT_FIELD_COUNT> reportFields() {
    std::array<ReportField, REPORT_FIELD_COUNT> fields{};
    std::size_t n = 0;
    for (const ReportField& field : COUNT_AND_EXTREME_FIELDS) fields[n++] = field;
    for (const AccumulatedMeasure& measure : ACCUMULATED_MEASURES) {
        const Unit* unit = measure.unit == MeasureUnit::ratio ? &RATIO : &METRES;
        fields[n++] = resultField(measure.mean.name, measure.mean.value, unit);
        fields[n++] = resultField(measure.sd.name, measure.sd.value, unit);
        if (measure.group != ShapeGroup::circularized) continue;
        for (const ResultField& result : CIRCULARIZED_SPREAD_RESULTS) fields[n++] = resultField(result.name, result.value);
    }
    return fields;
}

constexpr std::array<ReportField, REPORT_FIELD_COUNT> REPORT_FIELDS = reportFields();

// Fields of the JSON that come from the loads rather than from the record.
constexpr const char* FILES_REFUSED = "filesRefused";

// Every numeric field of the JSON with its unit, in the order written.
template <typename Visit>
void forEachUnit(Visit visit) {
    for (const ReportField& field : REPORT_FIELDS) visit(field.name, field.unit);
    visit(FILES_REFUSED, &COUNT);
}

// After a reset the extremes hold their sentinels (the largest float, 0) and the results
// whatever an earlier accumulation left; neither describes the data read.
bool fieldHasData(const ReportField& field, const AnalysisState& state) {
    switch (field.group) {
        case FieldGroup::count: return true;
        case FieldGroup::extreme: return state.totalElements > 0;
        case FieldGroup::result: return state.filesRead > 0;
    }
    return false;
}

// The shortest text that reads back to the same double (or integer); false when the
// value is not finite, which neither JSON nor a CSV number can hold.
bool numberText(const ReportField& field, const AnalysisState& state, std::string& text) {
    if (field.count == nullptr) return shortestNumberText(state.*field.real, text);
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, state.*field.count);
    text.assign(buffer, result.ptr);
    return true;
}

// Paths and set names are bytes: a well-formed UTF-8 sequence is handed to sequence(),
// every other byte to byte(). A byte of 128 or more that is not part of UTF-8 (a name in
// Latin-1 or Windows-1252) is then written as the Latin-1 character of that byte.
template <typename Sequence, typename Byte>
void walkUtf8(std::string_view text, Sequence sequence, Byte byte) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = static_cast<unsigned char>(text[at]) >= 0x80 ? utf8SequenceAt(text, at) : 0;
        if (length > 0) {
            sequence(text.substr(at, length));
            at += length;
        } else {
            byte(static_cast<unsigned char>(text[at]));
            ++at;
        }
    }
}

}  // namespace


// A JSON string, UTF-8 whatever the bytes, so that every JSON parser reads the output.
void writeJsonString(std::FILE* out, std::string_view text) {
    std::fputc('"', out);
    walkUtf8(
        text, [&](std::string_view sequence) { std::fwrite(sequence.data(), 1, sequence.size(), out); },
        [&](unsigned char byte) {
            if (byte == '"' || byte == '\\') {
                std::fputc('\\', out);
                std::fputc(byte, out);
            } else if (byte < 0x20 || byte >= 0x80) {
                std::fprintf(out, "\\u%04x", static_cast<unsigned>(byte));
            } else {
                std::fputc(byte, out);
            }
        });
    std::fputc('"', out);
}

// RFC 4180 quoting: always quoted, inner quotes doubled, so commas and line ends in
// paths and messages are safe. UTF-8, as R and spreadsheets read CSV.
void writeCsvCell(std::FILE* out, const CsvCell& cell, bool first) {
    if (!first) std::fputc(',', out);
    if (!cell.quoted) {
        std::fputs(cell.text.c_str(), out);
        return;
    }
    std::fputc('"', out);
    for (const char c : utf8Text(cell.text)) {
        if (c == '"') std::fputc('"', out);
        std::fputc(c, out);
    }
    std::fputc('"', out);
}

namespace {

// A string, or null when it is empty: no set name, no reason.
nlohmann::ordered_json stringOrNull(const std::string& text) {
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

nlohmann::ordered_json jsonUnits() {
    nlohmann::ordered_json units = nlohmann::ordered_json::object();
    forEachUnit([&](const char* name, const Unit* unit) { units[name] = unit->json; });
    return units;
}

// A refused file has no set name; a loaded one may have an empty one.
nlohmann::ordered_json jsonFiles(const std::vector<LoadedFile>& files) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const LoadedFile& file : files) {
        list.push_back({{"file", file.path},
                        {"setName", file.loaded ? nlohmann::ordered_json(file.setName) : nlohmann::ordered_json(nullptr)},
                        {"loaded", file.loaded}});
    }
    return list;
}

nlohmann::ordered_json jsonMessages(const std::vector<ReportMessage>& messages) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ReportMessage& message : messages) {
        list.push_back({{"file", stringOrNull(message.file)},
                        {"text", message.text},
                        {"line", message.line > 0 ? nlohmann::ordered_json(message.line) : nlohmann::ordered_json(nullptr)},
                        {"reason", stringOrNull(message.reason)}});
    }
    return list;
}

// A field's value, or null when the record holds no data for it or it is not finite.
nlohmann::ordered_json jsonField(const ReportField& field, const AnalysisState& state) {
    if (!fieldHasData(field, state)) return nullptr;
    if (field.count != nullptr) return state.*field.count;
    const double value = state.*field.real;
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

void writeJsonValue(std::FILE* out, const nlohmann::ordered_json& value, int depth, bool oneLine);

// Members or elements one to a line, two spaces deeper than the container, or all on one
// line when the container is an element of an array.
template <typename WriteItem>
void writeJsonContainer(std::FILE* out, const nlohmann::ordered_json& value, char open, char close, int depth,
                        bool oneLine, WriteItem writeItem) {
    std::fputc(open, out);
    bool first = true;
    for (auto item = value.begin(); item != value.end(); ++item) {
        if (oneLine) {
            std::fputs(first ? "" : ", ", out);
        } else {
            std::fprintf(out, "%s\n%*s", first ? "" : ",", 2 * (depth + 1), "");
        }
        writeItem(item);
        first = false;
    }
    if (!first && !oneLine) std::fprintf(out, "\n%*s", 2 * depth, "");
    std::fputc(close, out);
}

void writeJsonNumber(std::FILE* out, const nlohmann::ordered_json& value) {
    std::string text;
    bool finite = true;
    if (value.is_number_float()) {
        finite = shortestNumberText(value.get<double>(), text);
    } else {
        char buffer[32];
        const std::to_chars_result result = value.is_number_unsigned()
                                                ? std::to_chars(buffer, buffer + sizeof buffer, value.get<uint64_t>())
                                                : std::to_chars(buffer, buffer + sizeof buffer, value.get<int64_t>());
        text.assign(buffer, result.ptr);
    }
    std::fputs(finite ? text.c_str() : "null", out);
}

void writeJsonValue(std::FILE* out, const nlohmann::ordered_json& value, int depth, bool oneLine) {
    if (value.is_object()) {
        writeJsonContainer(out, value, '{', '}', depth, oneLine, [&](auto member) {
            writeJsonString(out, member.key());
            std::fputs(": ", out);
            writeJsonValue(out, member.value(), depth + 1, oneLine);
        });
    } else if (value.is_array()) {
        // Each element of an array on a line of its own.
        writeJsonContainer(out, value, '[', ']', depth, oneLine,
                           [&](auto element) { writeJsonValue(out, *element, depth + 1, true); });
    } else if (value.is_string()) {
        writeJsonString(out, value.get_ref<const std::string&>());
    } else if (value.is_boolean()) {
        std::fputs(value.get<bool>() ? "true" : "false", out);
    } else if (value.is_number()) {
        writeJsonNumber(out, value);
    } else {
        std::fputs("null", out);
    }
}

}  // namespace

void writeJson(std::FILE* out, const nlohmann::ordered_json& value) {
    writeJsonValue(out, value, 0, false);
    std::fputc('\n', out);
}

nlohmann::ordered_json jsonReport(const AnalysisState& state, const LoadSummary& summary,
                                  const nlohmann::ordered_json& extraMembers) {
    nlohmann::ordered_json report = nlohmann::ordered_json::object();
    for (const ReportField& field : REPORT_FIELDS) report[field.name] = jsonField(field, state);
    report[FILES_REFUSED] = summary.filesRefused;
    if (extraMembers.is_object()) {
        for (auto member = extraMembers.begin(); member != extraMembers.end(); ++member) report[member.key()] = *member;
    }
    report["units"] = jsonUnits();
    report["files"] = jsonFiles(summary.files);
    report["messages"] = jsonMessages(summary.messages);
    return report;
}

void writeJsonReport(std::FILE* out, const AnalysisState& state, const LoadSummary& summary,
                     const nlohmann::ordered_json& extraMembers) {
    writeJson(out, jsonReport(state, summary, extraMembers));
}

CsvTable<PerFileRow> perFileTable() {
    CsvTable<PerFileRow> table = {
        {"file", [](const PerFileRow& row) { return csvText(row.file.path); }},
        {"setName", [](const PerFileRow& row) { return csvText(row.file.setName); }},
        {"message", [](const PerFileRow& row) { return csvText(row.message ? row.message->text : std::string()); }},
        {"reason", [](const PerFileRow& row) { return csvText(row.message ? row.message->reason : std::string()); }},
    };
    for (const ReportField& field : REPORT_FIELDS) {
        table.push_back({field.name, [&field](const PerFileRow& row) {
                             std::string text;
                             if (row.state == nullptr || !fieldHasData(field, *row.state)) return csvBare(text);
                             return csvBare(numberText(field, *row.state, text) ? text : "NA");
                         }});
    }
    return table;
}

void writeUnitsHelp(std::FILE* out) {
    constexpr std::size_t WIDTH = 80;
    constexpr int INDENT = 12;
    for (const Unit* listed : UNITS_IN_HELP) {
        std::fprintf(out, "  %-*s", INDENT - 2, listed->help);
        std::size_t column = INDENT;
        const char* separator = "";
        forEachUnit([&](const char* name, const Unit* unit) {
            if (unit != listed) return;
            const std::size_t length = std::strlen(separator) + std::strlen(name);
            if (column + length > WIDTH) {
                std::fprintf(out, "\n%*s", INDENT, "");
                column = INDENT;
                separator = "";
            }
            column += std::strlen(separator) + std::strlen(name);
            std::fprintf(out, "%s%s", separator, name);
            separator = " ";
        });
        std::fputc('\n', out);
    }
}
