// The outputs of quorvalen-report beyond the results page.
#include "tools/hydraulic_output.h"

#include <cmath>

#include "core/utf8.h"
#include "hydraulics/conduit_rows.h"
#include "view/number_format.h"

namespace {

// A summary as the JSON, the CSV and the lines under the page name it, with its unit.
struct SummaryField {
    const char* name;
    const char* label;  // under the page
    const char* unit;
    double HydraulicSummary::*value;
    bool needsArea;
};

constexpr SummaryField SUMMARY_FIELDS[] = {
    {"hydraulicDiameter", "Hydraulically weighted diameter Dh", "m", &HydraulicSummary::hydraulicDiameter, false},
    {"conductivity", "Theoretical conductivity Kh", "kg m MPa-1 s-1", &HydraulicSummary::conductivity, false},
    {"conduitDensity", "Conduit density", "mm-2", &HydraulicSummary::conduitDensity, true},
    {"areaSpecificConductivity", "Area-specific conductivity Ks", "kg m-1 MPa-1 s-1",
     &HydraulicSummary::areaSpecificConductivity, true},
};

// The constants the summaries were computed with.
struct ConstantField {
    const char* name;
    const char* unit;
    double HydraulicSettings::*value;
    bool needsArea;
};

constexpr ConstantField CONSTANT_FIELDS[] = {
    {"viscosity", "Pa s", &HydraulicSettings::viscosity, false},
    {"density", "kg m-3", &HydraulicSettings::density, false},
    {"area", "m2", &HydraulicSettings::areaSquareMetres, true},
};

bool hasArea(const HydraulicSettings& settings) { return settings.areaSquareMetres > 0.0; }

// Each field that applies: those that need an area only when one was given.
template <typename Field, std::size_t N, typename Visit>
void forEachApplying(const Field (&fields)[N], const HydraulicSettings& settings, Visit visit) {
    for (const Field& field : fields) {
        if (!field.needsArea || hasArea(settings)) visit(field);
    }
}

// The shortest text of a number, or the given word when there is no value.
std::string numberOr(double value, const char* none) {
    std::string text;
    return shortestNumberText(value, text) ? text : std::string(none);
}

std::string numberOr(float value, const char* none) {
    std::string text;
    return shortestNumberText(value, text) ? text : std::string(none);
}

// "%.3e" with three exponent digits, as the results page writes its numbers.
std::string pageNumber(double value) {
    if (std::isnan(value)) return "NA";
    char text[SCIENTIFIC_TEXT_MAX + 1];
    formatScientific(value, text, sizeof text);
    return text;
}

// A class bound in micrometres: k times the width, without the tail of its rounding
// (0.30000000000000004 reads 0.3).
std::string boundText(double micrometres) {
    if (!std::isfinite(micrometres)) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", micrometres);
    return text;
}

std::string classLabel(const ClassRow& row) {
    switch (row.kind) {
        case ClassRowKind::bounded: return boundText(row.fromMicrometres) + " to " + boundText(row.toMicrometres);
        case ClassRowKind::beyond: return "from " + boundText(row.fromMicrometres);
        case ClassRowKind::notFinitePositive: return "not finite or not positive";
    }
    return "";
}

// The share of Kh of a row that has none (the values that are not finite or not
// positive) is left empty; a share that cannot be computed is NA.
std::string shareText(const ClassRow& row, double share) {
    return row.kind == ClassRowKind::notFinitePositive ? std::string() : numberOr(share, "NA");
}

}  // namespace

std::string hydraulicJsonMember(const HydraulicSummary& summary, const HydraulicSettings& settings) {
    std::string text = "  \"hydraulics\": {\n";
    std::string units = "    \"units\": {";
    const char* separator = "\n      ";
    const auto member = [&](const char* name, double value, const char* unit) {
        text.append("    \"").append(name).append("\": ").append(numberOr(value, "null")).append(",\n");
        units.append(separator).append("\"").append(name).append("\": \"").append(unit).append("\"");
        separator = ",\n      ";
    };
    forEachApplying(SUMMARY_FIELDS, settings, [&](const SummaryField& f) { member(f.name, summary.*f.value, f.unit); });
    forEachApplying(CONSTANT_FIELDS, settings, [&](const ConstantField& f) { member(f.name, settings.*f.value, f.unit); });
    return text + units + "\n    }\n  },\n";
}

std::string hydraulicCsvColumns(const HydraulicSettings& settings) {
    std::string text;
    forEachApplying(SUMMARY_FIELDS, settings, [&](const SummaryField& f) { text.append(",").append(f.name); });
    return text;
}

std::string hydraulicCsvFields(const HydraulicSummary& summary, const HydraulicSettings& settings) {
    std::string text;
    forEachApplying(SUMMARY_FIELDS, settings,
                    [&](const SummaryField& f) { text.append(",").append(numberOr(summary.*f.value, "NA")); });
    return text;
}

void writeHydraulicLines(std::FILE* out, const HydraulicSummary& summary, const HydraulicSettings& settings) {
    std::fputc('\n', out);
    forEachApplying(SUMMARY_FIELDS, settings, [&](const SummaryField& f) {
        std::fprintf(out, "%s = %s %s\n", f.label, pageNumber(summary.*f.value).c_str(), f.unit);
    });
    const char* separator = "Computed with: ";
    forEachApplying(CONSTANT_FIELDS, settings, [&](const ConstantField& f) {
        std::fprintf(out, "%s%s %s %s", separator, f.name, numberOr(settings.*f.value, "NA").c_str(), f.unit);
        separator = ", ";
    });
    std::fputc('\n', out);
}

void writeClassTable(std::FILE* out, const DiameterClasses& classes) {
    std::fputs("class,fromMicrometres,toMicrometres,conduits,percentConduits,percentKh,cumulativePercentKh\n", out);
    forEachClassRow(classes, [&](const ClassRow& row) {
        writeCsvString(out, classLabel(row));
        std::fprintf(out, ",%s,%s,%d,%s,%s,%s\n", boundText(row.fromMicrometres).c_str(), boundText(row.toMicrometres).c_str(),
                     row.conduits, numberOr(row.percentConduits, "NA").c_str(), shareText(row, row.percentKh).c_str(),
                     shareText(row, row.cumulativePercentKh).c_str());
    });
}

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
            std::fprintf(out, ",%s", measured ? numberOr(row.measurement[c - first], "NA").c_str() : "");
        }
        // Micrometres as SaveClip gives them (divided by 1e-6), kept to the 32 bits of the
        // value they come from, so 20 um reads 20 and not 19.999999494757503.
        const auto micrometres = static_cast<float>(static_cast<double>(row.circularized) / METRES_PER_MICROMETRE);
        std::fprintf(out, ",%s,%s\n", numberOr(row.circularized, "NA").c_str(), numberOr(micrometres, "NA").c_str());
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

ClassFigure classFigure(const DiameterClasses& classes, const std::string& title, double hydraulicDiameter) {
    ClassFigure figure{title, "", "", {}};
    int32_t conduits = 0;
    int32_t beyond = 0;
    int32_t notFinitePositive = 0;
    forEachClassRow(classes, [&](const ClassRow& row) {
        conduits += row.conduits;
        switch (row.kind) {
            case ClassRowKind::bounded:
                figure.classes.push_back({row.fromMicrometres, row.toMicrometres, row.percentConduits, row.percentKh});
                break;
            case ClassRowKind::beyond: beyond = row.conduits; break;
            case ClassRowKind::notFinitePositive: notFinitePositive = row.conduits; break;
        }
    });
    char text[128];
    std::snprintf(text, sizeof text, "%d conduit%s, classes of %s \xC2\xB5m", conduits, conduits == 1 ? "" : "s",
                  boundText(classes.widthMicrometres).c_str());
    figure.subtitle = text;
    if (std::isfinite(hydraulicDiameter)) {
        std::snprintf(text, sizeof text, ", Dh = %.1f \xC2\xB5m", hydraulicDiameter / METRES_PER_MICROMETRE);
        figure.subtitle += text;
    }
    // Conduits that have no bar are said, so that the bars' shares add up for the reader.
    if (notFinitePositive > 0) {
        std::snprintf(text, sizeof text, "%d not finite or not positive", notFinitePositive);
        figure.note = text;
    }
    if (beyond > 0) {
        std::snprintf(text, sizeof text, "%s%d from %s \xC2\xB5m up", figure.note.empty() ? "" : ", ", beyond,
                      boundText(MAX_DIAMETER_CLASSES * classes.widthMicrometres).c_str());
        figure.note += text;
    }
    if (!figure.note.empty()) figure.note = "Without a bar: " + figure.note;
    return figure;
}
