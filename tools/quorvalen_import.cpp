// quorvalen-import: turns a Results table of ImageJ or Fiji (Analyze Particles with "Fit
// ellipse") into measurement data files of ellipses, so that the fitted particles are
// circularized and summarised like any measured conduit. A data file holds at most 1000
// ellipses; a larger table becomes several files that, opened together, hold every
// particle.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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
#include "tools/results_table.h"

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
    "A table of up to 1000 particles becomes NAME.dat; a larger one NAME-1.dat, NAME-2.dat\n"
    "... of 1000 ellipses each (the last one the rest): open them together and every\n"
    "particle is counted. The paths of the files written are printed, one per line.\n"
    "\n"
    "A row whose Major or Minor axis is missing or not a number stops the import at that\n"
    "line, and nothing is written.\n"
    "Exit status: 0 when the files were written, 1 when the table could not be imported\n"
    "or a file not written, 2 on a usage error.\n";

// The units a calibrated ImageJ image is measured in, and the scale factor that makes
// metres of each, written as a data file writes it.
struct LengthUnit {
    std::string_view name;
    const char* scaleFactor;
};

constexpr LengthUnit LENGTH_UNITS[] = {
    {"um", "0.000001"}, {"\xC2\xB5m", "0.000001"}, {"\xCE\xBCm", "0.000001"}, {"mm", "0.001"}, {"m", "1"},
};

struct ImportRequest {
    const char* scaleFactor = nullptr;
    std::string name;
    std::string output;  // empty: the current folder
    bool force = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> tables;
    std::string error;  // a usage error, empty when the command line is good
};

const LengthUnit* findUnit(std::string_view name) {
    for (const LengthUnit& unit : LENGTH_UNITS) {
        if (unit.name == name) return &unit;
    }
    return nullptr;
}

std::string applyUnit(ImportRequest& request, const char* value) {
    const LengthUnit* unit = findUnit(value);
    if (unit == nullptr) return quotedProblem("unknown unit ", value, ": use um, mm or m");
    request.scaleFactor = unit->scaleFactor;
    return {};
}

// The name stands on the files' first line and in their file names.
std::string nameProblem(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name.find('/') != std::string_view::npos) return quotedProblem("the name ", name, " holds a '/': it names files");
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20) return quotedProblem("the name ", name, " holds a control character");
    }
    return {};
}

std::string applyName(ImportRequest& request, const char* value) {
    request.name = value;
    return nameProblem(value);
}

std::string applyOutput(ImportRequest& request, const char* value) {
    request.output = value;
    std::error_code error;
    if (request.output.empty() || !fs::is_directory(request.output, error)) return quotedProblem("there is no folder ", value, "");
    if (access(request.output.c_str(), W_OK | X_OK) != 0) return quotedProblem("no permission to write in the folder ", value, "");
    return {};
}

std::string applyForce(ImportRequest& request, const char*) {
    request.force = true;
    return {};
}

using cli::Value;

constexpr cli::Option<ImportRequest> IMPORT_OPTIONS[] = {
    {{'\0', "unit", Value::required, "UNIT"}, applyUnit,
     {"--unit UNIT", "the table's unit of length, um, mm or m (what the image was\n"
                     "calibrated in): the files' scale factor makes metres of it"}},
    {{'\0', "name", Value::required, "NAME"}, applyName,
     {"--name NAME", "the set name on the files' first line, and their name (NAME.dat);\n"
                     "by default the table's file name without its extension. The\n"
                     "reader keeps the first 63 characters of a set name"}},
    {{'\0', "output", Value::required, "DIR"}, applyOutput,
     {"--output DIR", "the folder the files go to (by default the current one)"}},
    {{'\0', "force", Value::none, nullptr}, applyForce,
     {"--force", "replace files of those names; without it nothing is replaced"}},
};

// What the command line lacks once every argument is taken.
std::string missingProblem(const ImportRequest& request) {
    if (request.tables.empty()) return "no table given";
    if (request.tables.size() > 1) return quotedProblem("one table at a time: ", request.tables[1], " is a second one");
    if (request.scaleFactor == nullptr) return "--unit um|mm|m is needed: a Results table does not say its unit";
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
    if (request.error.empty() && request.name.empty()) {
        request.name = fs::path(request.tables.front()).stem().string();
        request.error = nameProblem(request.name);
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
        std::fprintf(stderr, "%scannot read %s: %s\n", PROGRAM_PREFIX, path.c_str(),
                     refusalWords(OPEN_REASONS[static_cast<int>(failure)]).c_str());
        return false;
    }
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) std::fprintf(stderr, "%scannot read %s: %s\n", PROGRAM_PREFIX, path.c_str(), refusalWords(RefusalReason::unreadable).c_str());
    return !failed;
}

std::string columnList(const std::vector<std::string>& columns) {
    std::string list;
    for (const std::string& column : columns) list.append(list.empty() ? "\"" : ", \"").append(column).append("\"");
    return list;
}

// Why the table gives no particles, in one line after the program's name.
std::string tableProblemText(const std::string& path, const ResultsTable& table) {
    switch (table.problem) {
        case TableProblem::none: return path + " holds no particle: a header and no row";
        case TableProblem::empty: return path + " is empty: a Results table begins with its header row";
        case TableProblem::noAxisColumns: {
            const bool major = std::find(table.columns.begin(), table.columns.end(), "Major") != table.columns.end();
            const bool minor = std::find(table.columns.begin(), table.columns.end(), "Minor") != table.columns.end();
            const std::string lacking = !major && !minor ? "Major and Minor columns" : major ? "Minor column" : "Major column";
            return path + " has no " + lacking + " (its columns: " + columnList(table.columns) +
                   "); tick \"Fit ellipse\" in Analyze > Set Measurements before Analyze Particles";
        }
        case TableProblem::badAxis: {
            const std::string where = path + ", line " + std::to_string(table.line) + " (particle " + std::to_string(table.particle) + "): ";
            if (table.found.empty()) return where + "no " + table.column + " axis";
            const std::string hint = table.found.find(',') != std::string::npos ? " (a decimal comma? numbers use a point)" : "";
            return where + "the " + table.column + " axis \"" + table.found + "\" is not a number" + hint;
        }
    }
    return {};
}

// NAME.dat for one file, NAME-1.dat, NAME-2.dat ... for several.
std::vector<fs::path> outputPaths(const ImportRequest& request, std::size_t files) {
    std::vector<fs::path> paths;
    for (std::size_t k = 1; k <= files; ++k) {
        const std::string suffix = files == 1 ? ".dat" : "-" + std::to_string(k) + ".dat";
        paths.push_back(fs::path(request.output) / (request.name + suffix));
    }
    return paths;
}

// Refuses, before anything is written, to replace a file unless asked to; warns of the
// files of an earlier, larger import that would be opened with these by NAME-*.dat.
bool checkTargets(const ImportRequest& request, const std::vector<fs::path>& paths) {
    std::error_code error;
    for (const fs::path& path : paths) {
        if (!request.force && (fs::exists(fs::symlink_status(path, error)))) {
            std::fprintf(stderr, "%s%s exists: --force replaces it\n", PROGRAM_PREFIX, path.c_str());
            return false;
        }
    }
    const std::size_t next = paths.size() == 1 ? 1 : paths.size() + 1;
    const fs::path stale = fs::path(request.output) / (request.name + "-" + std::to_string(next) + ".dat");
    if (fs::exists(stale, error)) {
        std::fprintf(stderr, "%swarning: %s, of an earlier import, is still there: it is not part of this one\n",
                     PROGRAM_PREFIX, stale.c_str());
    }
    return true;
}

// One data file of ellipses: the particles from `from` on, `count` of them.
std::string ellipseFileText(const ImportRequest& request, const std::vector<AxisPair>& particles, std::size_t from,
                            std::size_t count) {
    std::vector<ValuePairText> ellipses;
    for (std::size_t i = from; i < from + count; ++i) ellipses.push_back({particles[i].major, particles[i].minor});
    return dataFileText({request.name, request.scaleFactor, {}, ellipses, {}});
}

// Creates path (never replacing a file unless forced; never writing into a FIFO or a
// device) and writes text; false after saying why not.
bool writeDataFile(const ImportRequest& request, const fs::path& path, const std::string& text) {
    std::FILE* file = nullptr;
    if (request.force) {
        file = openRegularFileForWriting(path.c_str());
    } else {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        file = fd < 0 ? nullptr : fdopen(fd, "w");
        if (fd >= 0 && file == nullptr) close(fd);
    }
    bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    int error = errno;
    if (file != nullptr && std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) std::fprintf(stderr, "%scannot write %s: %s\n", PROGRAM_PREFIX, path.c_str(), std::strerror(error));
    return written;
}

// Every file, or none: a failure removes the files this import has written.
bool writeDataFiles(const ImportRequest& request, const std::vector<AxisPair>& particles, const std::vector<fs::path>& paths) {
    const std::size_t perFile = MAX_SHAPES_PER_KIND;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const std::size_t from = k * perFile;
        const std::size_t count = std::min(perFile, particles.size() - from);
        if (!writeDataFile(request, paths[k], ellipseFileText(request, particles, from, count))) {
            for (std::size_t written = 0; written <= k; ++written) std::remove(paths[written].c_str());
            return false;
        }
    }
    return true;
}

int runImport(const ImportRequest& request) {
    const std::string& path = request.tables.front();
    std::string text;
    if (!readTable(path, text)) return EXIT_NOT_IMPORTED;
    const ResultsTable table = readResultsTable(text);
    if (table.problem != TableProblem::none || table.particles.empty()) {
        std::fprintf(stderr, "%s%s\n", PROGRAM_PREFIX, tableProblemText(path, table).c_str());
        return EXIT_NOT_IMPORTED;
    }
    const std::size_t files = (table.particles.size() + MAX_SHAPES_PER_KIND - 1) / MAX_SHAPES_PER_KIND;
    const std::vector<fs::path> paths = outputPaths(request, files);
    if (!checkTargets(request, paths) || !writeDataFiles(request, table.particles, paths)) return EXIT_NOT_IMPORTED;
    for (const fs::path& written : paths) std::printf("%s\n", written.c_str());
    return std::fflush(stdout) == 0 ? EXIT_IMPORTED : EXIT_NOT_IMPORTED;
}

}  // namespace

int main(int argc, char** argv) {
    const ImportRequest request = parseCommandLine(argc, argv);
    if (!request.error.empty()) return cli::reportUsageError(IMPORT_PROGRAM, request.error);
    if (request.help) {
        std::fputs(USAGE, stdout);
        cli::printOptionHelp(stdout, IMPORT_OPTIONS, "the next argument is the table");
        std::fputs(USAGE_END, stdout);
        return EXIT_IMPORTED;
    }
    if (request.version) {
        cli::printVersion(IMPORT_PROGRAM);
        return EXIT_IMPORTED;
    }
    return runImport(request);
}
