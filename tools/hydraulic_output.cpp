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

namespace {

const CsvTable<ClassRow> CLASS_TABLE = {
    {"class", [](const ClassRow& row) { return csvText(classLabel(row)); }},
    {"fromMicrometres", [](const ClassRow& row) { return csvBare(boundText(row.fromMicrometres)); }},
    {"toMicrometres", [](const ClassRow& row) { return csvBare(boundText(row.toMicrometres)); }},
    {"conduits", [](const ClassRow& row) { return csvBare(std::to_string(row.conduits)); }},
    {"percentConduits", [](const ClassRow& row) { return csvBare(numberOr(row.percentConduits, "NA")); }},
    {"percentKh", [](const ClassRow& row) { return csvBare(shareText(row, row.percentKh)); }},
    {"cumulativePercentKh", [](const ClassRow& row) { return csvBare(shareText(row, row.cumulativePercentKh)); }},
};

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
    writeCsvHeader(out, CLASS_TABLE);
    forEachClassRow(classes, [&](const ClassRow& row) { writeCsvRow(out, CLASS_TABLE, row); });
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
