// Converting ImageJ Results tables and segmented images into data files' text, and loading them.
#include "shell/converted_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/data_file.h"
#include "core/regular_file.h"
#include "lumen/lumen_flow.h"
#include "lumen/lumina.h"
#include "lumen/segmented_image.h"
#include "tables/results_table.h"
#include "tables/table_problem.h"

namespace {

constexpr ConvertedKind CONVERTED_KINDS[] = {
    {"ImageJ Results table", {".csv", ".txt", ".xls", nullptr}, convertResultsTable, true},
    {"segmented image", {".png", ".tif", ".tiff", nullptr}, convertSegmentedImage, false},
};

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char e, char t) { return e == std::tolower(static_cast<unsigned char>(t)); });
}

// The first line of a data file: the file's name without folder and extension, with any
// control character (which would end or break the line) made a blank, cut to fit.
std::string setNameOf(std::string_view path) {
    std::size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    std::string setName(name.substr(0, SET_NAME_CAPACITY - 2));
    std::replace_if(setName.begin(), setName.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    return setName;
}

// A data file of ellipses only: name, scale factor, no circles, the ellipses, no rectangles.
std::string ellipseFileText(std::string_view setName, const std::string& scaleFactor, const std::vector<AxisPair>& axes,
                            std::size_t from, std::size_t count) {
    std::string text = std::string(setName) + "\n" + scaleFactor + "\n0\n" + std::to_string(count) + "\n";
    for (std::size_t i = from; i < from + count; ++i) text.append(axes[i].major).append(" ").append(axes[i].minor).append("\n");
    return text + "0\n";
}

// The whole file, or false with why it could not be read.
bool readWholeFile(const char* path, std::string& content, RefusalReason& reason) {
    OpenFailure failure = OpenFailure::none;
    std::FILE* file = openRegularFileForReading(path, &failure);
    if (file == nullptr) {
        static constexpr RefusalReason REASONS[] = {RefusalReason::openFailed, RefusalReason::missing,
                                                    RefusalReason::noPermission, RefusalReason::folder,
                                                    RefusalReason::notRegularFile, RefusalReason::pathTooLong,
                                                    RefusalReason::openFailed};
        reason = REASONS[static_cast<int>(failure)];
        return false;
    }
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) content.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    reason = RefusalReason::unreadable;
    return !failed;
}

}  // namespace

const ConvertedKind* convertedKindOf(std::string_view path) {
    for (const ConvertedKind& kind : CONVERTED_KINDS)
        for (const char* const* extension = kind.extensions; *extension != nullptr; ++extension)
            if (endsWithIgnoringCase(path, *extension)) return &kind;
    return nullptr;
}

namespace {

FileRefusal refusalAt(int line) {
    FileRefusal refusal{};
    refusal.kind = FileErrorKind::badData;
    refusal.line = line;
    return refusal;
}

// A table refused is told as a refused data file is, "Data file PATH, line N", with the
// line of the row at fault (the header's for the whole table, the first row's for a table
// of no particle) and under it the importer's own words for why.
void refuseTable(ConvertedFile& converted, const ResultsTable& read) {
    const TableProblemWords problem = tableProblemWords(read);
    const bool atRow = read.problem == TableProblem::shortRow || read.problem == TableProblem::badAxis;
    const bool noParticle = read.problem == TableProblem::none;
    converted.refusal = refusalAt(atRow ? read.line : noParticle ? 2 : 1);
    converted.reason = problem.particle > 0 ? "particle " + std::to_string(problem.particle) + ": " : "";
    converted.reason += problem.atLine ? problem.words : "the file " + problem.words;
}

}  // namespace

ConvertedFile convertResultsTable(std::string_view table, std::string_view setName, const ConversionFacts& facts) {
    // The scale factor as the data file reader keeps it, so that an axis that would scale
    // to 0 or infinity is refused at its row.
    const ResultsTable read = readResultsTable(table, {false, std::strtof(facts.scaleFactor.c_str(), nullptr)});
    ConvertedFile converted;
    if (read.problem != TableProblem::none || read.particles.empty()) {
        refuseTable(converted, read);
        return converted;
    }
    // A data file holds at most MAX_SHAPES_PER_KIND ellipses: a larger table is several
    // files, loaded together, as quorvalen-import writes it.
    const std::size_t perFile = MAX_SHAPES_PER_KIND;
    for (std::size_t from = 0; from < read.particles.size(); from += perFile) {
        std::size_t count = std::min(perFile, read.particles.size() - from);
        converted.dataTexts.push_back(ellipseFileText(setName, facts.scaleFactor, read.particles, from, count));
    }
    return converted;
}

namespace {

// A data file of circles in micrometres, each diameter with the digits that give back its
// 32-bit value, as the reader stores it.
std::string circleFileText(std::string_view setName, const std::vector<float>& diameters, std::size_t from,
                           std::size_t count) {
    std::string text = std::string(setName) + "\n0.000001\n" + std::to_string(count) + "\n";
    char number[32];
    for (std::size_t i = from; i < from + count; ++i) {
        std::snprintf(number, sizeof number, "%.9g\n", static_cast<double>(diameters[i]));
        text += number;
    }
    return text + "0\n0\n";
}

}  // namespace

ConvertedFile convertSegmentedImage(std::string_view image, std::string_view setName, const ConversionFacts& facts) {
    ConvertedFile converted;
    LuminaCollector collector(PixelReading::mask, false);
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
    const ImageReading reading = readSegmentedImage({bytes, image.size()}, PixelReading::mask, collector);
    if (!reading.problem.empty()) {
        converted.problem = "cannot read it as a segmented image: " + reading.problem;
        return converted;
    }
    PixelSize pixelSize = reading.pixelSize;
    if (!pixelSize.known()) pixelSize = PixelSize{facts.pixelMicrometres, facts.pixelMicrometres};
    if (!pixelSize.known()) {
        converted.pixelSizeUnknown = true;
        return converted;
    }
    const LuminaImage lumina = collector.finish();
    // Lumina cut by the border are not whole conduits: they are left out, as the tool does.
    std::vector<bool> solve(lumina.lumina.size());
    for (std::size_t l = 0; l < solve.size(); ++l) solve[l] = !lumina.lumina[l].touchesEdge;
    const std::vector<LumenMeasure> measures = measureLumina(lumina, pixelSize, solve, 1);
    std::vector<float> diameters;
    for (std::size_t l = 0; l < measures.size(); ++l)
        if (solve[l] && std::isfinite(measures[l].circularizedMicrometres))
            diameters.push_back(static_cast<float>(measures[l].circularizedMicrometres));
    if (diameters.empty()) {
        converted.problem = "it holds no lumen that the border does not cut.";
        return converted;
    }
    const std::size_t perFile = MAX_SHAPES_PER_KIND;
    for (std::size_t from = 0; from < diameters.size(); from += perFile)
        converted.dataTexts.push_back(circleFileText(setName, diameters, from, std::min(perFile, diameters.size() - from)));
    return converted;
}

namespace {

// The refusal's first line as a data file's, and under it the converter's reason when it
// has its own words.
void reportConvertedRefusal(AnalysisState& state, const ConvertedFile& converted, MessageOwner owner) {
    if (converted.reason.empty()) {
        reportFileRefusal(state, converted.refusal, owner);
        return;
    }
    const std::string_view path(state.dataFilePath, strnlen(state.dataFilePath, DATA_FILE_PATH_CAPACITY));
    std::string text(formatRefusalMessage(nullptr, 0, converted.refusal, path), '\0');
    formatRefusalMessage(text.data(), text.size() + 1, converted.refusal, path);
    text += "\n" + converted.reason;
    showMessage(owner, text.c_str(), nullptr, MessageIcon::error);
    state.dataValid = 0;
}

}  // namespace

void loadConvertedFile(AnalysisState& state, MessageOwner owner, const char* path, const ConvertedKind& kind,
                       AskConversionFacts ask, PartLoaded loaded) {
    // The caller has made sure the path fits: every message below names it.
    setDataFilePath(state, path);
    std::string content;
    RefusalReason reason = RefusalReason::none;
    if (!readWholeFile(path, content, reason)) {
        reportFileRefusal(state, cannotOpenRefusal(reason), owner);
        return;
    }
    ConversionFacts facts;
    if (kind.asksUnit && !ask(owner, path, UnknownFact::tableUnit, facts)) return;
    ConvertedFile converted = kind.convert(content, setNameOf(path), facts);
    if (converted.pixelSizeUnknown) {
        if (!ask(owner, path, UnknownFact::pixelSize, facts)) return;
        converted = kind.convert(content, setNameOf(path), facts);
    }
    if (!converted.problem.empty()) {
        const std::string text = std::string(path) + " cannot be loaded: " + converted.problem;
        showMessage(owner, text.c_str(), nullptr, MessageIcon::error);
        state.dataValid = 0;
        return;
    }
    if (converted.refusal.kind != FileErrorKind::none) {
        reportConvertedRefusal(state, converted, owner);
        return;
    }
    // A large table or image comes in several parts: each is a file of its own to the
    // record, and each one that loads is handed on while its values are at hand.
    for (const std::string& text : converted.dataTexts) {
        const int32_t filesBefore = state.filesRead;
        loadDataText(state, owner, text);
        if (state.filesRead > filesBefore && state.dataValid == 1) loaded(state);
    }
}
