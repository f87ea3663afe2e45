// The per-conduit CSV.
#include "summary/conduit_table.h"

#include <cstring>
#include <string_view>

#include "summary/hydraulic_text.h"
#include "view/number_format.h"

namespace {

// The shortest text of a number that reads back to the same float, or NA.
std::string numberOrNA(float value) {
    std::string text;
    return shortestNumberText(value, text) ? text : std::string("NA");
}

// One conduit of one file, as a line is made of it.
struct ConduitLine {
    const std::string& file;
    const std::string& setName;
    const ConduitRow& conduit;
};

// A measurement column: the conduit's value when its kind has this measurement, else empty.
std::string measurementCell(const ConduitRow& conduit, MeasurementColumn column) {
    const int first = static_cast<int>(conduit.firstColumn);
    const int at = static_cast<int>(column) - first;
    return at >= 0 && at < conduit.measurementCount ? numberOrNA(conduit.measurement[at]) : std::string();
}

template <MeasurementColumn column>
std::string measurementOf(const ConduitLine& line) {
    return measurementCell(line.conduit, column);
}

// Micrometres as SaveClip gives them (divided by 1e-6), kept to the 32 bits of the value
// they come from, so 20 um reads 20 and not 19.999999494757503.
std::string micrometresOf(const ConduitLine& line) {
    const double metres = line.conduit.circularized;
    return numberOrNA(static_cast<float>(metres / METRES_PER_MICROMETRE));
}

struct Column {
    const char* name;
    std::string (*cell)(const ConduitLine&);
};

constexpr Column COLUMNS[] = {
    {"file", [](const ConduitLine& line) { return csvTextField(line.file); }},
    {"setName", [](const ConduitLine& line) { return csvTextField(line.setName); }},
    {"kind", [](const ConduitLine& line) { return std::string(conduitKindName(line.conduit.kind)); }},
    {"index", [](const ConduitLine& line) { return std::to_string(line.conduit.number); }},
    {"diameter", measurementOf<MeasurementColumn::diameter>},
    {"major", measurementOf<MeasurementColumn::major>},
    {"minor", measurementOf<MeasurementColumn::minor>},
    {"radial", measurementOf<MeasurementColumn::radial>},
    {"tangential", measurementOf<MeasurementColumn::tangential>},
    {"circularizedMetres", [](const ConduitLine& line) { return numberOrNA(line.conduit.circularized); }},
    {"circularizedMicrometres", micrometresOf},
};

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

std::string perConduitHeaderText() {
    std::string text;
    for (const Column& column : COLUMNS) text.append(text.empty() ? "" : ",").append(column.name);
    return text + "\n";
}

void appendPerConduitLine(std::string& out, const std::string& file, const std::string& setName,
                          const ConduitRow& conduit) {
    const ConduitLine line{file, setName, conduit};
    const char* separator = "";
    for (const Column& column : COLUMNS) {
        out.append(separator).append(column.cell(line));
        separator = ",";
    }
    out.push_back('\n');
}

std::string readableSetName(const AnalysisState& state) {
    std::string_view name(state.setName, strnlen(state.setName, SET_NAME_CAPACITY));
    const bool cut = name.size() == SET_NAME_CAPACITY - 1 && name.back() != '\n';
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.remove_suffix(1);
    if (cut) name = name.substr(0, withoutUnfinishedSequence(name));
    return std::string(name);
}
