// The Results table reader (quorvalen-import's and the window's) on arbitrary bytes:
// every particle it gives is one the data file reader takes back as the same ellipse from
// the same axis texts, and the ways a table's bytes vary in transit (CR LF line ends, a
// byte order mark, blank lines at the end) change nothing it reads.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "core/analysis_state.h"
#include "core/data_file.h"
#include "tables/results_table.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/scratch_load.h"

namespace {

constexpr const char SCALE_FACTOR[] = "0.000001";
constexpr std::size_t PART_SIZE = MAX_SHAPES_PER_KIND;

// ---------------------------------------------------------------- the data file

// One part as the importer lays it out: the set name, the scale factor, no circles, the
// ellipses as "MAJOR MINOR" lines of the table's own texts, no rectangles.
std::string partText(const ResultsTable& table, std::size_t from, std::size_t count) {
    std::string text = std::string("imported\n") + SCALE_FACTOR + "\n0\n" + std::to_string(count) + "\n";
    for (std::size_t i = from; i < from + count; ++i)
        text.append(table.particles[i].major).append(" ").append(table.particles[i].minor).append("\n");
    return text + "0\n";
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---------------------------------------------------------------- the rules

// Each axis text is a number the data file writes, one word, and a size once scaled.
Finding axisTextFinding(const std::string& text, std::size_t particle) {
    const std::string where = "particle " + std::to_string(particle + 1) + ": ";
    if (!isDataFileNumber(text)) return where + "axis \"" + text + "\" is not a data file number";
    const float stored = std::strtof(text.c_str(), nullptr);
    const float scaled = static_cast<float>(static_cast<double>(stored) * 1e-6);
    if (!(stored > 0.0f) || !std::isfinite(stored) || !(scaled > 0.0f))
        return where + "axis \"" + text + "\" is not a positive size";
    return {};
}

// Every part loads in the data file reader as the same ellipses, in the same order, each
// axis the 32-bit value of its text (the larger one as the major axis).
Finding loadFinding(const ResultsTable& table) {
    static std::unique_ptr<AnalysisState> state = scratchLoadRecord();
    for (std::size_t from = 0; from < table.particles.size(); from += PART_SIZE) {
        const std::size_t count = std::min(PART_SIZE, table.particles.size() - from);
        writeScratchDataFile(partText(table, from, count));
        const FileRead read = scanDataFile(*state);
        if (read.refusal.kind != FileErrorKind::none) return "part from particle " + std::to_string(from + 1) + " is refused";
        if (state->fileEllipses != static_cast<int32_t>(count) || state->fileCircles != 0 || state->fileRects != 0)
            return "part from particle " + std::to_string(from + 1) + " has other counts";
        if (!sameBits(state->scaleFactor, std::strtof(SCALE_FACTOR, nullptr))) return "the scale factor reads otherwise";
        for (std::size_t i = 0; i < count; ++i) {
            const AxisPair& pair = table.particles[from + i];
            const float major = std::strtof(pair.major.c_str(), nullptr);
            const float minor = std::strtof(pair.minor.c_str(), nullptr);
            if (!sameBits(state->ellipseMajor[i], std::max(major, minor)) || !sameBits(state->ellipseMinor[i], std::min(major, minor)))
                return "particle " + std::to_string(from + i + 1) + " loads as another ellipse";
        }
    }
    return {};
}

// Everything the reader says about a table, to compare two reads.
std::string describe(const ResultsTable& t) {
    std::ostringstream out;
    out << static_cast<int>(t.problem) << '|' << t.line << '|' << t.particle << '|' << t.fields << '|' << t.headerFields
        << '|' << t.column << '|' << t.found << '|' << static_cast<int>(t.fault) << '|' << t.summaryRows << '|';
    for (const std::string& c : t.columns) out << c << '\x1F';
    out << '|';
    for (const int line : t.skippedLines) out << line << ',';
    out << '|';
    for (const AxisPair& p : t.particles) out << p.major << ' ' << p.minor << '\x1F';
    return out.str();
}

// Every LF that does not end a CR LF pair becomes CR LF.
std::string withCrLf(std::string_view text) {
    std::string converted;
    converted.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) converted += '\r';
        converted += text[i];
    }
    return converted;
}

}  // namespace

Finding checkImportTable(const uint8_t* data, std::size_t size) {
    InputBytes in{data, size};
    const uint8_t flags = in.byte();
    const TableOptions options{(flags & 1) != 0, std::strtof(SCALE_FACTOR, nullptr)};
    const std::string_view text(reinterpret_cast<const char*>(data) + in.at, size - in.at);
    const ResultsTable table = readResultsTable(text, options);

    if (table.problem != TableProblem::none && !table.particles.empty() && table.problem != TableProblem::shortRow &&
        table.problem != TableProblem::badAxis)
        return "a refused table gives particles";
    for (std::size_t i = 0; i < table.particles.size(); ++i) {
        if (Finding f = axisTextFinding(table.particles[i].major, i); !f.empty()) return f;
        if (Finding f = axisTextFinding(table.particles[i].minor, i); !f.empty()) return f;
    }
    if (table.problem == TableProblem::none && !table.particles.empty()) {
        if (Finding f = loadFinding(table); !f.empty()) return f;
    }

    const std::string read = describe(table);
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        std::string text;
    } variants[] = {
        {"CR LF line ends", withCrLf(text)},
        {"a byte order mark", text.starts_with(BOM) ? std::string(text) : std::string(BOM) + std::string(text)},
        {"blank lines at the end", std::string(text) + "\n \n\t\r\n\n"},
    };
    for (const auto& variant : variants) {
        if (describe(readResultsTable(variant.text, options)) != read) return std::string(variant.name) + " change what is read";
    }
    return {};
}
