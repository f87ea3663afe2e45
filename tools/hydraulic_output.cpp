// The outputs of quorvalen-report beyond the results page.
#include "tools/hydraulic_output.h"

#include <cmath>

#include "core/utf8.h"
#include "hydraulics/conduit_rows.h"

namespace {

// The shortest text of a number, or the given word when there is no value.
std::string numberOr(double value, const char* none) {
    std::string text;
    return shortestNumberText(value, text) ? text : std::string(none);
}

std::string numberOr(float value, const char* none) {
    std::string text;
    return shortestNumberText(value, text) ? text : std::string(none);
}

}  // namespace

nlohmann::ordered_json hydraulicJsonMember(const HydraulicSummary& summary, const HydraulicSettings& settings) {
    nlohmann::ordered_json hydraulics = nlohmann::ordered_json::object();
    nlohmann::ordered_json units = nlohmann::ordered_json::object();
    const auto member = [&](const char* name, double value, const char* unit) {
        hydraulics[name] = std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
        units[name] = unit;
    };
    forEachApplying(SUMMARY_FIELDS, settings, [&](const SummaryField& f) { member(f.name, summary.*f.value, f.unit); });
    forEachApplying(CONSTANT_FIELDS, settings, [&](const ConstantField& f) { member(f.name, settings.*f.value, f.unit); });
    hydraulics["units"] = std::move(units);
    return {{"hydraulics", std::move(hydraulics)}};
}

void addHydraulicColumns(CsvTable<PerFileRow>& table, const HydraulicSettings& settings) {
    forEachApplying(SUMMARY_FIELDS, settings, [&](const SummaryField& f) {
        table.push_back({f.name, [&f](const PerFileRow& row) {
                             return csvBare(row.hydraulics ? numberOr(row.hydraulics->*f.value, "NA") : std::string());
                         }});
    });
}

void writeHydraulicLines(std::FILE* out, const HydraulicSummary& summary, const HydraulicSettings& settings) {
    const std::string text = hydraulicLinesText(summary, settings);
    std::fwrite(text.data(), 1, text.size(), out);
}

namespace {


// One conduit of the file just loaded.
struct PerConduitRow {
    const std::string& file;
    const std::string& setName;
    const ConduitRow& conduit;
};

// A measurement column: the conduit's value when its kind has this measurement, else empty.
CsvCell measurementCell(const ConduitRow& conduit, int column) {
    const int first = static_cast<int>(conduit.firstColumn);
    const bool measured = column >= first && column < first + conduit.measurementCount;
    return csvBare(measured ? numberOr(conduit.measurement[column - first], "NA") : std::string());
}

CsvTable<PerConduitRow> perConduitTable() {
    CsvTable<PerConduitRow> table = {
        {"file", [](const PerConduitRow& row) { return csvText(row.file); }},
        {"setName", [](const PerConduitRow& row) { return csvText(row.setName); }},
        {"kind", [](const PerConduitRow& row) { return csvBare(conduitKindName(row.conduit.kind)); }},
        {"index", [](const PerConduitRow& row) { return csvBare(std::to_string(row.conduit.number)); }},
    };
    for (int c = 0; c < MEASUREMENT_COLUMNS; ++c) {
        table.push_back({measurementColumnName(static_cast<MeasurementColumn>(c)),
                         [c](const PerConduitRow& row) { return measurementCell(row.conduit, c); }});
    }
    table.push_back({"circularizedMetres", [](const PerConduitRow& row) { return csvBare(numberOr(row.conduit.circularized, "NA")); }});
    // Micrometres as SaveClip gives them (divided by 1e-6), kept to the 32 bits of the
    // value they come from, so 20 um reads 20 and not 19.999999494757503.
    table.push_back({"circularizedMicrometres", [](const PerConduitRow& row) {
                         const double metres = row.conduit.circularized;
                         return csvBare(numberOr(static_cast<float>(metres / METRES_PER_MICROMETRE), "NA"));
                     }});
    return table;
}

const CsvTable<PerConduitRow> PER_CONDUIT_TABLE = perConduitTable();

}  // namespace

void writeClassTable(std::FILE* out, const DiameterClasses& classes) {
    const std::string text = classTableText(classes);
    std::fwrite(text.data(), 1, text.size(), out);
}

void writePerConduitHeader(std::FILE* out) { writeCsvHeader(out, PER_CONDUIT_TABLE); }

void writePerConduitRows(std::FILE* out, const std::string& file, const std::string& setName, const AnalysisState& state) {
    for (int32_t i = 0; i < state.fileElements; ++i) {
        const ConduitRow conduit = conduitRow(state, i);
        writeCsvRow(out, PER_CONDUIT_TABLE, PerConduitRow{file, setName, conduit});
    }
}

std::string figureTitle(const std::vector<LoadedFile>& files) {
    const LoadedFile* first = nullptr;
    bool oneName = true;
    int32_t loaded = 0;
    for (const LoadedFile& file : files) {
        if (!file.loaded) continue;
        ++loaded;
        if (first == nullptr) first = &file;
        oneName = oneName && file.setName == first->setName;
    }
    if (first != nullptr && oneName && !first->setName.empty()) return utf8Text(first->setName);
    return std::to_string(loaded) + (loaded == 1 ? " file" : " files");
}
