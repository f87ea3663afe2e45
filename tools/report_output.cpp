// The machine-readable outputs of quorvalen-report.
#include "tools/report_output.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/utf8.h"
#include "hydraulics/hydraulic_text.h"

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

constexpr ReportField REPORT_FIELDS[] = {
    countField("filesRead", &S::filesRead),
    countField("totalElements", &S::totalElements),
    countField("totalCircles", &S::totalCircles),
    countField("totalEllipses", &S::totalEllipses),
    countField("totalRects", &S::totalRects),
    countField("dataValid", &S::dataValid, &FLAG),
    extremeField("narrowestDiameter", &S::narrowestDiameter),
    extremeField("widestDiameter", &S::widestDiameter),
    resultField("meanDiameter", &S::meanDiameter),
    resultField("sdDiameter", &S::sdDiameter),
    resultField("seDiameter", &S::seDiameter),
    resultField("meanFourthDiameter", &S::meanFourthDiameter),
    resultField("sdFourthDiameter", &S::sdFourthDiameter),
    resultField("seFourthDiameter", &S::seFourthDiameter),
    resultField("meanCircle", &S::meanCircle),
    resultField("sdCircle", &S::sdCircle),
    resultField("meanMajor", &S::meanMajor),
    resultField("sdMajor", &S::sdMajor),
    resultField("meanMinor", &S::meanMinor),
    resultField("sdMinor", &S::sdMinor),
    resultField("meanEccentricity", &S::meanEccentricity, &RATIO),
    resultField("sdEccentricity", &S::sdEccentricity, &RATIO),
    resultField("meanRadial", &S::meanRadial),
    resultField("sdRadial", &S::sdRadial),
    resultField("meanTangential", &S::meanTangential),
    resultField("sdTangential", &S::sdTangential),
    resultField("meanRadialTangential", &S::meanRadialTangential, &RATIO),
    resultField("sdRadialTangential", &S::sdRadialTangential, &RATIO),
    resultField("meanLong", &S::meanLong),
    resultField("sdLong", &S::sdLong),
    resultField("meanShort", &S::meanShort),
    resultField("sdShort", &S::sdShort),
    resultField("meanLongShort", &S::meanLongShort, &RATIO),
    resultField("sdLongShort", &S::sdLongShort, &RATIO),
};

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

namespace {

// A string, or null when it is empty: no set name, no reason.
void writeJsonStringOrNull(std::FILE* out, const std::string& text) {
    if (text.empty()) {
        std::fputs("null", out);
    } else {
        writeJsonString(out, text);
    }
}

}  // namespace

// RFC 4180 quoting: always quoted, inner quotes doubled, so commas and line ends in
// paths and messages are safe. UTF-8, as R and spreadsheets read CSV.
void writeCsvString(std::FILE* out, const std::string& text) {
    const std::string field = csvTextField(text);
    std::fwrite(field.data(), 1, field.size(), out);
}

namespace {

void writeJsonUnits(std::FILE* out) {
    std::fputs("  \"units\": {", out);
    const char* separator = "\n    ";
    forEachUnit([&](const char* name, const Unit* unit) {
        std::fprintf(out, "%s\"%s\": \"%s\"", separator, name, unit->json);
        separator = ",\n    ";
    });
    std::fputs("\n  },\n", out);
}

void writeJsonFiles(std::FILE* out, const std::vector<LoadedFile>& files) {
    std::fputs("  \"files\": [", out);
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::fputs(i == 0 ? "\n    {\"file\": " : ",\n    {\"file\": ", out);
        writeJsonString(out, files[i].path);
        // A refused file has no set name; a loaded one may have an empty one.
        std::fputs(", \"setName\": ", out);
        if (files[i].loaded) {
            writeJsonString(out, files[i].setName);
        } else {
            std::fputs("null", out);
        }
        std::fprintf(out, ", \"loaded\": %s}", files[i].loaded ? "true" : "false");
    }
    std::fputs(files.empty() ? "],\n" : "\n  ],\n", out);
}

void writeJsonMessages(std::FILE* out, const std::vector<ReportMessage>& messages) {
    std::fputs("  \"messages\": [", out);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const ReportMessage& message = messages[i];
        std::fputs(i == 0 ? "\n    {\"file\": " : ",\n    {\"file\": ", out);
        writeJsonStringOrNull(out, message.file);
        std::fputs(", \"text\": ", out);
        writeJsonString(out, message.text);
        if (message.line > 0) {
            std::fprintf(out, ", \"line\": %d", message.line);
        } else {
            std::fputs(", \"line\": null", out);
        }
        std::fputs(", \"reason\": ", out);
        writeJsonStringOrNull(out, message.reason);
        std::fputc('}', out);
    }
    std::fputs(messages.empty() ? "]\n" : "\n  ]\n", out);
}

// Drops a UTF-8 sequence that the end of text cuts short.
std::size_t withoutUnfinishedSequence(std::string_view text) {
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? text.size() - back : text.size();
    }
    return text.size();
}

}  // namespace

std::string readableSetName(const AnalysisState& state) {
    std::string_view name(state.setName, strnlen(state.setName, SET_NAME_CAPACITY));
    const bool cut = name.size() == SET_NAME_CAPACITY - 1 && name.back() != '\n';
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.remove_suffix(1);
    if (cut) name = name.substr(0, withoutUnfinishedSequence(name));
    return std::string(name);
}

void writeJsonReport(std::FILE* out, const AnalysisState& state, const LoadSummary& summary, std::string_view extraMembers) {
    std::fputs("{\n", out);
    std::string text;
    for (const ReportField& field : REPORT_FIELDS) {
        const bool known = fieldHasData(field, state) && numberText(field, state, text);
        std::fprintf(out, "  \"%s\": %s,\n", field.name, known ? text.c_str() : "null");
    }
    std::fprintf(out, "  \"%s\": %d,\n", FILES_REFUSED, summary.filesRefused);
    std::fwrite(extraMembers.data(), 1, extraMembers.size(), out);
    writeJsonUnits(out);
    writeJsonFiles(out, summary.files);
    writeJsonMessages(out, summary.messages);
    std::fputs("}\n", out);
}

void writeCsvHeader(std::FILE* out, std::string_view extraColumns) {
    std::fputs("file,setName,message,reason", out);
    for (const ReportField& field : REPORT_FIELDS) std::fprintf(out, ",%s", field.name);
    std::fwrite(extraColumns.data(), 1, extraColumns.size(), out);
    std::fputc('\n', out);
}

void writeCsvRow(std::FILE* out, const LoadedFile& file, const ReportMessage* message, const AnalysisState* state,
                 std::string_view extraFields) {
    const std::string none;
    for (const std::string* text : {&file.path, &file.setName, message ? &message->text : &none,
                                    message ? &message->reason : &none}) {
        if (text != &file.path) std::fputc(',', out);
        writeCsvString(out, *text);
    }
    std::string text;
    for (const ReportField& field : REPORT_FIELDS) {
        std::fputc(',', out);
        if (state == nullptr || !fieldHasData(field, *state)) continue;
        std::fputs(numberText(field, *state, text) ? text.c_str() : "NA", out);
    }
    std::fwrite(extraFields.data(), 1, extraFields.size(), out);
    std::fputc('\n', out);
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
