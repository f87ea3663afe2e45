// The outputs of quorvalen-report beyond the results page.
#include "tools/hydraulic_output.h"

#include <cmath>

#include "core/utf8.h"
#include "hydraulics/conduit_rows.h"
#include "summary/conduit_table.h"

namespace {

// The shortest text of a number, or the given word when there is no value.
std::string numberOr(double value, const char* none) {
    std::string text;
    // The text is used only when shortestNumberText reports a value.
    return shortestNumberText(value, text) ? text : std::string(none);
}

}  // namespace

nlohmann::ordered_json hydraulicJsonMember(const HydraulicSummary& summary, const HydraulicSettings& settings) {
    nlohmann::ordered_json hydraulics = nlohmann::ordered_json::object();
    nlohmann::ordered_json units = nlohmann::ordered_json::object();
    // Writes the value and its unit under the same name, so units mirrors the value members; a
    // non-finite value becomes JSON null, as JSON has no NaN or infinity.
    const auto member = [&](const char* name, double value, const char* unit) {
        hydraulics[name] = std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
        units[name] = unit;
    };
    forEachApplying(SUMMARY_FIELDS, settings, [&](const SummaryField& f) { member(f.name, summary.*f.value, f.unit); });
    forEachApplying(CONSTANT_FIELDS, settings, [&](const ConstantField& f) { member(f.name, settings.*f.value, f.unit); });
    // ordered_json keeps insertion order: the summaries, then the constants, then units last.
    hydraulics["units"] = std::move(units);
    return {{"hydraulics", std::move(hydraulics)}};
}

void addHydraulicColumns(CsvTable<PerFileRow>& table, const HydraulicSettings& settings) {
    forEachApplying(SUMMARY_FIELDS, settings, [&](const SummaryField& f) {
        table.push_back({f.name, [&f](const PerFileRow& row) {
                             // A row without hydraulics, a refused file, gives an empty cell; a
                             // field with no value gives NA.
                             return csvBare(row.hydraulics ? numberOr(row.hydraulics->*f.value, "NA") : std::string());
                         }});
    });
}

void writeHydraulicLines(std::FILE* out, const HydraulicSummary& summary, const HydraulicSettings& settings) {
    // The text is built whole and written with one fwrite, as in the writers below.
    const std::string text = hydraulicLinesText(summary, settings);
    std::fwrite(text.data(), 1, text.size(), out);
}

void writeClassTable(std::FILE* out, const DiameterClasses& classes) {
    const std::string text = classTableText(classes);
    std::fwrite(text.data(), 1, text.size(), out);
}

void writePerConduitHeader(std::FILE* out) {
    const std::string text = perConduitHeaderText();
    std::fwrite(text.data(), 1, text.size(), out);
}

void writePerConduitRows(std::FILE* out, const std::string& file, const std::string& setName, const AnalysisState& state) {
    std::string text;
    // One line per element from 0 to fileElements - 1, all appended to one text before a single
    // write; with no elements nothing is written.
    for (int32_t i = 0; i < state.fileElements; ++i) appendPerConduitLine(text, file, setName, conduitRow(state, i));
    std::fwrite(text.data(), 1, text.size(), out);
}

std::string figureTitle(const std::vector<LoadedFile>& files) {
    const LoadedFile* first = nullptr;
    bool oneName = true;
    int32_t loaded = 0;
    for (const LoadedFile& file : files) {
        // Files that did not load count neither for the name nor for the number.
        if (!file.loaded) continue;
        ++loaded;
        if (first == nullptr) first = &file;
        // Each loaded file's name is compared with the first one's, so a single differing name
        // ends the shared title.
        oneName = oneName && file.setName == first->setName;
    }
    if (first != nullptr && oneName && !first->setName.empty()) return utf8Text(first->setName);
    // Without a shared non-empty name the title is the count: "1 file", "3 files", or "0 files"
    // when none loaded.
    return std::to_string(loaded) + (loaded == 1 ? " file" : " files");
}
