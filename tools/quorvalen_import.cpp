// quorvalen-import: turns a Results table of ImageJ or Fiji (Analyze Particles with "Fit
// ellipse") into measurement data files of ellipses, so that the fitted particles are
// circularized and summarised like any measured conduit. A data file holds at most 1000
// ellipses; a larger table becomes several files that, opened together, hold every
// particle.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "core/analysis_state.h"
#include "core/data_file.h"
#include "core/file_refusal.h"
#include "core/regular_file.h"
#include "files/safe_write.h"
#include "tables/length_unit.h"
#include "tables/results_table.h"
#include "tables/table_problem.h"
#include "tools/data_file_parts.h"

namespace {

namespace fs = std::filesystem;

using cli::quotedProblem;

constexpr int EXIT_IMPORTED = 0;
constexpr int EXIT_NOT_IMPORTED = 1;

constexpr char IMPORT_PROGRAM[] = "quorvalen-import";
constexpr const char PROGRAM_PREFIX[] = "quorvalen-import: ";

const char USAGE[] =
    "Usage: quorvalen-import --unit UNIT [OPTION]... TABLE\n"
    "Turns a Results table saved by ImageJ or Fiji (Analyze Particles with \"Fit ellipse\"\n"
    "ticked in Set Measurements; CSV or tab-separated, with a header row) into measurement\n"
    "data files of ellipses: each particle's Major and Minor axis, as the table writes them.\n"
    "\n";

const char USAGE_END[] =
    "\n"
    "A table of up to 1000 particles becomes NAME.dat; a larger one NAME-01.dat, NAME-02.dat\n"
    "... of 1000 ellipses each (the last one the rest), numbered with as many digits as\n"
    "their count needs so that they sort in the table's order: open them together and\n"
    "every particle is counted. The paths of the files written are printed, one per line.\n"
    "\n"
    "Blank lines are skipped, and so are the rows Mean, SD, Min and Max that Analyze >\n"
    "Summarize appends (how many is said on standard error). A row with fewer fields than\n"
    "the header (a table cut short) stops the import at that line, and so does, without\n"
    "--skip-invalid, a row whose Major or Minor axis is missing, not a number, zero or\n"
    "negative; then nothing is written.\n"
    "Exit status: 0 when the files were written, 1 when the table could not be imported\n"
    "or a file not written, 2 on a usage error.\n";

// An uncalibrated table measures in pixels; --pixel-size says how large one is.
constexpr std::string_view PIXEL_UNIT = "px";

struct ImportRequest {
    std::string scaleFactor;  // as the files write it; empty until known
    bool pixels = false;      // --unit px
    std::string pixelSize;    // --pixel-size, as given
    std::string name;
    std::string output;  // empty: the current folder
    bool force = false;
    bool skipInvalid = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> tables;
    std::string error;  // a usage error, empty when the command line is good
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string applyUnit(ImportRequest& request, const char* value) {
    request.pixels = sameIgnoringCase(value, PIXEL_UNIT);
    request.scaleFactor.clear();
    if (request.pixels) return {};
    const LengthUnit* unit = findLengthUnit(value);
    if (unit == nullptr) return unknownUnitProblem(value, ": use um, nm, mm, m, or px with --pixel-size");
    request.scaleFactor = unit->scaleFactor;
    return {};
}

// "0.5um": the size of one pixel as a scale factor (metres per pixel), or why it cannot
// be one.
std::string pixelScaleFactor(std::string_view size, std::string& scaleFactor) {
    PixelLength length;
    std::string problem = readPixelLength(size, length);
    scaleFactor = length.scaleFactor;
    return problem;
}

std::string applyPixelSize(ImportRequest& request, const char* value) {
    request.pixelSize = value;
    return request.pixelSize.empty() ? "the pixel size is empty" : std::string();
}

std::string applyName(ImportRequest& request, const char* value) {
    request.name = value;
    return setNameProblem(value);
}

std::string applyOutput(ImportRequest& request, const char* value) {
    request.output = value;
    return outputFolderProblem(request.output);
}

std::string applyForce(ImportRequest& request, const char*) {
    request.force = true;
    return {};
}

std::string applySkipInvalid(ImportRequest& request, const char*) {
    request.skipInvalid = true;
    return {};
}

using cli::Value;

constexpr cli::Option<ImportRequest> IMPORT_OPTIONS[] = {
    {{'\0', "unit", Value::required, "UNIT"}, applyUnit,
     {"--unit UNIT", "the table's unit of length: um (or \xC2\xB5m, micron), nm, mm or m, in\n"
                     "any case (what the image was calibrated in): the files' scale\n"
                     "factor makes metres of it; px for an uncalibrated table, with"}},
    {{'\0', "pixel-size", Value::required, "SIZE"}, applyPixelSize,
     {"--pixel-size SIZE", "the size of one pixel and its unit, such as 0.5um or 250nm"}},
    {{'\0', "name", Value::required, "NAME"}, applyName,
     {"--name NAME", "the set name on the files' first line, and their name (NAME.dat);\n"
                     "by default the table's file name without its extension. The\n"
                     "reader keeps the first 63 characters of a set name"}},
    {{'\0', "output", Value::required, "DIR"}, applyOutput,
     {"--output DIR", "the folder the files go to (by default the current one)"}},
    {{'\0', "force", Value::none, nullptr}, applyForce,
     {"--force", "replace files of those names; without it nothing is replaced"}},
    {{'\0', "skip-invalid", Value::none, nullptr}, applySkipInvalid,
     {"--skip-invalid", "leave out the rows whose Major or Minor axis is missing, not a\n"
                        "number, zero or negative (and say which) instead of refusing"}},
};

// What the command line lacks once every argument is taken.
std::string missingProblem(const ImportRequest& request) {
    if (request.tables.empty()) return "no table given";
    if (request.tables.size() > 1) return quotedProblem("one table at a time: ", request.tables[1], " is a second one");
    if (request.scaleFactor.empty() && !request.pixels)
        return "--unit um|nm|mm|m|px is needed: a Results table does not say its unit";
    if (request.pixels && request.pixelSize.empty()) return "--unit px needs --pixel-size, the size of one pixel (such as 0.5um)";
    if (!request.pixels && !request.pixelSize.empty()) return "--pixel-size goes with --unit px";
    if (request.pixels) {
        std::string scaleFactor;
        return pixelScaleFactor(request.pixelSize, scaleFactor);
    }
    return {};
}

ImportRequest parseCommandLine(int argc, char** argv) {
    ImportRequest request;
    const cli::CommandLine line = cli::parseCommandLine(IMPORT_OPTIONS, request, argc, argv);
    request.help = line.help;
    request.version = line.version;
    request.tables.assign(line.operands.begin(), line.operands.end());
    request.error = line.error;
    if (!request.error.empty() || request.help || request.version) return request;
    request.error = missingProblem(request);
    if (request.error.empty() && request.pixels) pixelScaleFactor(request.pixelSize, request.scaleFactor);
    if (request.error.empty() && request.name.empty()) {
        request.name = fs::path(request.tables.front()).stem().string();
        request.error = setNameProblem(request.name);
    }
    return request;
}

// What each way of failing to open a file means for the words of a refusal (indexed by
// OpenFailure), so that the import says it as quorvalen-report does.
constexpr RefusalReason OPEN_REASONS[] = {
    RefusalReason::openFailed, RefusalReason::missing,     RefusalReason::noPermission, RefusalReason::folder,
    RefusalReason::notRegularFile, RefusalReason::pathTooLong, RefusalReason::openFailed,
};

std::string refusalWords(RefusalReason reason) {
    char text[256];
    formatRefusalReason(text, sizeof text, cannotOpenRefusal(reason));
    return text;
}

// The whole table, or false after saying why it cannot be read.
bool readTable(const std::string& path, std::string& text) {
    OpenFailure failure = OpenFailure::none;
    std::FILE* file = openRegularFileForReading(path.c_str(), &failure);
    if (file == nullptr) {
        std::fprintf(stderr, "%scannot read %s: %s\n", PROGRAM_PREFIX, printable(path).c_str(),
                     refusalWords(OPEN_REASONS[static_cast<int>(failure)]).c_str());
        return false;
    }
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) std::fprintf(stderr, "%scannot read %s: %s\n", PROGRAM_PREFIX, printable(path).c_str(), refusalWords(RefusalReason::unreadable).c_str());
    return !failed;
}

const char SKIP_HINT[] = " (--skip-invalid leaves such rows out)";

// Why the table gives no particles, in one line after the program's name.
std::string tableProblemText(const std::string& path, const ResultsTable& table) {
    const TableProblemWords problem = tableProblemWords(table);
    std::string text = printable(path);
    if (problem.atLine) text += ", line " + std::to_string(table.line);
    if (problem.particle > 0) text += " (particle " + std::to_string(problem.particle) + ")";
    text += problem.atLine ? ": " : " ";
    return text + problem.words + (problem.skippable ? SKIP_HINT : "");
}

// "lines 4, 9 and 17", the first ten of them, and how many more.
std::string lineList(const std::vector<int>& lines) {
    constexpr std::size_t SHOWN = 10;
    const std::size_t shown = std::min(lines.size(), SHOWN);
    std::string text = lines.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < shown; ++i) {
        const bool last = i + 1 == shown && lines.size() <= SHOWN;
        text += (i == 0 ? "" : last ? " and " : ", ") + std::to_string(lines[i]);
    }
    if (lines.size() > SHOWN) text += " and " + std::to_string(lines.size() - SHOWN) + " more";
    return text;
}

// What the import left out of the table, on standard error.
void tellLeftOut(const ResultsTable& table) {
    if (table.summaryRows > 0) {
        std::fprintf(stderr, "%sskipped %d summary row%s (Mean, SD, Min, Max): they are not particles\n", PROGRAM_PREFIX,
                     table.summaryRows, table.summaryRows == 1 ? "" : "s");
    }
    if (!table.skippedLines.empty()) {
        const std::size_t count = table.skippedLines.size();
        std::fprintf(stderr, "%sskipped %zu row%s with an axis missing, not a number, zero or negative: %s\n",
                     PROGRAM_PREFIX, count, count == 1 ? "" : "s", lineList(table.skippedLines).c_str());
    }
}

// True when file is NAME.dat or NAME-<digits>.dat: a part of some import of that name,
// which NAME*.dat in a shell would open with this one's.
bool isPartName(const std::string& file, const std::string& name) {
    if (!file.starts_with(name) || !file.ends_with(".dat")) return false;
    const std::string_view middle = std::string_view(file).substr(name.size(), file.size() - name.size() - 4);
    if (middle.empty()) return true;
    return middle.size() > 1 && middle.front() == '-' &&
           std::all_of(middle.begin() + 1, middle.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The parts of an earlier import of this name in the output folder that this one does
// not replace, sorted.
std::vector<fs::path> earlierParts(const ImportRequest& request, const std::vector<fs::path>& paths) {
    std::vector<fs::path> found;
    std::error_code error;
    const fs::path folder = request.output.empty() ? fs::path(".") : fs::path(request.output);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        const fs::path path = fs::path(request.output) / file;
        if (isPartName(file, request.name) && std::find(paths.begin(), paths.end(), path) == paths.end())
            found.push_back(path);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Refuses, before anything is written, to replace a file unless asked to, and to write
// to anything but a regular file (a FIFO would hold the import for ever); points out the
// files of an earlier import that would be opened with these by NAME*.dat.
// Returns the exit status of a refusal, or EXIT_IMPORTED to go on.
int checkTargets(const ImportRequest& request, const std::vector<fs::path>& paths) {
    std::error_code error;
    for (const fs::path& path : paths) {
        const TargetProblem problem = targetProblem(path.string(), WriteMode::replace);
        if (problem == TargetProblem::folder || problem == TargetProblem::notRegularFile) {
            std::fprintf(stderr, "%s%s %s: name another file with --name or --output\n", PROGRAM_PREFIX, printable(path.string()).c_str(),
                         targetProblemText(problem));
            return cli::EXIT_USAGE;
        }
        if (!request.force && (fs::exists(fs::symlink_status(path, error)))) {
            std::fprintf(stderr, "%s%s exists: --force replaces it\n", PROGRAM_PREFIX, printable(path.string()).c_str());
            return EXIT_NOT_IMPORTED;
        }
    }
    const std::vector<fs::path> stale = earlierParts(request, paths);
    if (stale.empty()) return EXIT_IMPORTED;
    std::string names;
    for (std::size_t i = 0; i < stale.size(); ++i)
        names += (i == 0 ? "" : i + 1 == stale.size() ? " and " : ", ") + printable(stale[i].string());
    std::fprintf(stderr, "%swarning: %s, of an earlier import, %s still there: %s not part of this one\n", PROGRAM_PREFIX,
                 names.c_str(), stale.size() == 1 ? "is" : "are", stale.size() == 1 ? "it is" : "they are");
    return EXIT_IMPORTED;
}

// One data file of ellipses: the particles from `from` on, `count` of them.
std::string ellipseFileText(const ImportRequest& request, const std::vector<AxisPair>& particles, std::size_t from,
                            std::size_t count) {
    std::vector<ValuePairText> ellipses;
    for (std::size_t i = from; i < from + count; ++i) ellipses.push_back({particles[i].major, particles[i].minor});
    return dataFileText({request.name, request.scaleFactor, {}, ellipses, {}});
}

// Every file, or none: all of them are written to the disk before the first one takes its
// name, so that a failure (a full disk at any part) or a kill leaves an earlier import
// whole; a failure removes only files this import created. Without --force no file is
// ever replaced, not even one that another program creates meanwhile.
bool writeDataFiles(const ImportRequest& request, const std::vector<AxisPair>& particles, const std::vector<fs::path>& paths) {
    const std::size_t perFile = MAX_SHAPES_PER_KIND;
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const std::size_t from = k * perFile;
        texts.push_back(ellipseFileText(request, particles, from, std::min(perFile, particles.size() - from)));
    }
    std::vector<FileToWrite> files;
    for (std::size_t k = 0; k < paths.size(); ++k) files.push_back({paths[k].string(), texts[k]});
    const WriteOutcome outcome = writeFilesWhole(files, request.force ? WriteMode::replace : WriteMode::createOnly);
    if (!outcome) {
        std::fprintf(stderr, "%scannot write %s: %s\n", PROGRAM_PREFIX, printable(outcome.path).c_str(), writeFailureText(outcome).c_str());
    }
    return outcome.written;
}

int runImport(const ImportRequest& request) {
    const std::string& path = request.tables.front();
    std::string text;
    if (!readTable(path, text)) return EXIT_NOT_IMPORTED;
    const ResultsTable table =
        readResultsTable(text, {request.skipInvalid, std::strtof(request.scaleFactor.c_str(), nullptr)});
    if (table.problem != TableProblem::none || table.particles.empty()) {
        std::fprintf(stderr, "%s%s\n", PROGRAM_PREFIX, tableProblemText(path, table).c_str());
        return EXIT_NOT_IMPORTED;
    }
    const std::size_t files = (table.particles.size() + MAX_SHAPES_PER_KIND - 1) / MAX_SHAPES_PER_KIND;
    const std::vector<fs::path> paths = dataFilePartPaths(request.output, request.name, files);
    if (const int refusal = checkTargets(request, paths); refusal != EXIT_IMPORTED) return refusal;
    if (!writeDataFiles(request, table.particles, paths)) return EXIT_NOT_IMPORTED;
    tellLeftOut(table);
    for (const fs::path& written : paths) std::printf("%s\n", written.c_str());
    return std::fflush(stdout) == 0 ? EXIT_IMPORTED : EXIT_NOT_IMPORTED;
}

void printHelp(std::FILE* out) {
    std::fputs(USAGE, out);
    cli::printOptionHelp(out, IMPORT_OPTIONS, "the next argument is the table");
    std::fputs(USAGE_END, out);
}

}  // namespace

int main(int argc, char** argv) {
    const ImportRequest request = parseCommandLine(argc, argv);
    const auto answered = cli::answerBeforeWork(IMPORT_PROGRAM, request.error, request.help, request.version, printHelp);
    return answered ? *answered : runImport(request);
}
