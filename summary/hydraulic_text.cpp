// The hydraulic summaries and the diameter classes as text.
#include "summary/hydraulic_text.h"

#include <cmath>
#include <cstdio>

#include "core/utf8.h"
#include "view/number_format.h"

namespace {

// The shortest text of a number, or the given word when there is no value.
std::string numberOr(double value, const char* none) {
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




std::string hydraulicLinesText(const HydraulicSummary& summary, const HydraulicSettings& settings) {
    std::string text = "\n";
    forEachApplying(SUMMARY_FIELDS, settings, [&](const SummaryField& f) {
        text.append(f.label).append(" = ").append(pageNumber(summary.*f.value)).append(" ").append(f.unit).append("\n");
    });
    const char* separator = "Computed with: ";
    forEachApplying(CONSTANT_FIELDS, settings, [&](const ConstantField& f) {
        text.append(separator).append(f.name).append(" ").append(numberOr(settings.*f.value, "NA")).append(" ").append(f.unit);
        separator = ", ";
    });
    return text + "\n";
}

namespace {

// The class table's columns: each one's name and its text for a row (a label quoted).
struct ClassColumn {
    const char* name;
    std::string (*cell)(const ClassRow& row);
};

constexpr ClassColumn CLASS_COLUMNS[] = {
    {"class", [](const ClassRow& row) { return csvTextField(classLabel(row)); }},
    {"fromMicrometres", [](const ClassRow& row) { return boundText(row.fromMicrometres); }},
    {"toMicrometres", [](const ClassRow& row) { return boundText(row.toMicrometres); }},
    {"conduits", [](const ClassRow& row) { return std::to_string(row.conduits); }},
    {"percentConduits", [](const ClassRow& row) { return numberOr(row.percentConduits, "NA"); }},
    {"percentKh", [](const ClassRow& row) { return shareText(row, row.percentKh); }},
    {"cumulativePercentKh", [](const ClassRow& row) { return shareText(row, row.cumulativePercentKh); }},
};

}  // namespace

std::string classTableText(const DiameterClasses& classes) {
    std::string text;
    const char* separator = "";
    for (const ClassColumn& column : CLASS_COLUMNS) {
        text.append(separator).append(column.name);
        separator = ",";
    }
    text += "\n";
    forEachClassRow(classes, [&](const ClassRow& row) {
        const char* between = "";
        for (const ClassColumn& column : CLASS_COLUMNS) {
            text.append(between).append(column.cell(row));
            between = ",";
        }
        text += "\n";
    });
    return text;
}

std::string csvTextField(const std::string& text) {
    std::string field = "\"";
    for (const char c : utf8Text(text)) {
        if (c == '"') field.push_back('"');
        field.push_back(c);
    }
    return field + "\"";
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
