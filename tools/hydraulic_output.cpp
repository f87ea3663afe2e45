// The outputs of quorvalen-report beyond the results page.
#include "tools/hydraulic_output.h"

#include <cmath>

#include "core/utf8.h"
#include "hydraulics/conduit_rows.h"
#include "hydraulics/hydraulic_text.h"

namespace {

// The shortest text of a number, or NA when there is none.
std::string numberOrNA(float value) {
    std::string text;
    return shortestNumberText(value, text) ? text : std::string("NA");
}

}  // namespace

void writePerConduitHeader(std::FILE* out) {
    std::fputs("file,setName,kind,index", out);
    for (int c = 0; c < MEASUREMENT_COLUMNS; ++c) {
        std::fprintf(out, ",%s", measurementColumnName(static_cast<MeasurementColumn>(c)));
    }
    std::fputs(",circularizedMetres,circularizedMicrometres\n", out);
}

void writePerConduitRows(std::FILE* out, const std::string& file, const std::string& setName, const AnalysisState& state) {
    for (int32_t i = 0; i < state.fileElements; ++i) {
        const ConduitRow row = conduitRow(state, i);
        writeCsvString(out, file);
        std::fputc(',', out);
        writeCsvString(out, setName);
        std::fprintf(out, ",%s,%d", conduitKindName(row.kind), row.number);
        const int first = static_cast<int>(row.firstColumn);
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c) {
            const bool measured = c >= first && c < first + row.measurementCount;
            std::fprintf(out, ",%s", measured ? numberOrNA(row.measurement[c - first]).c_str() : "");
        }
        // Micrometres as SaveClip gives them (divided by 1e-6), kept to the 32 bits of the
        // value they come from, so 20 um reads 20 and not 19.999999494757503.
        const auto micrometres = static_cast<float>(static_cast<double>(row.circularized) / METRES_PER_MICROMETRE);
        std::fprintf(out, ",%s,%s\n", numberOrNA(row.circularized).c_str(), numberOrNA(micrometres).c_str());
    }
}

void writeHydraulicLines(std::FILE* out, const HydraulicSummary& summary, const HydraulicSettings& settings) {
    const std::string text = hydraulicLinesText(summary, settings);
    std::fwrite(text.data(), 1, text.size(), out);
}

void writeClassTable(std::FILE* out, const DiameterClasses& classes) {
    const std::string text = classTableText(classes);
    std::fwrite(text.data(), 1, text.size(), out);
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

