// quorvalen-report: the analysis for people and scripts on machines without the window.
// Loads data files in the order given, exactly as one Open of several files does, and
// prints the results page, its layout, the SaveClip text, JSON or a per-file CSV table;
// beyond the page, the hydraulic summaries, the diameter classes with their figure and
// the conduits one by one.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "core/analysis_state.h"
#include "core/data_file.h"
#include "core/file_refusal.h"
#include "core/message.h"
#include "figure/class_figure.h"
#include "hydraulics/hydraulic_sums.h"
#include "tools/hydraulic_output.h"
#include "tools/read_ahead.h"
#include "tools/report_options.h"
#include "tools/report_output.h"
#include "view/results_page.h"
#include "view/saveclip_text.h"

namespace {

constexpr int EXIT_LOADED = 0;
constexpr int EXIT_LOAD_FAILED = 1;

// Every line the tool writes to standard error starts with its name.
constexpr const char PROGRAM_PREFIX[] = "quorvalen-report: ";

const char USAGE[] =
    "Usage: quorvalen-report [OPTION] FILE...\n"
    "Loads the measurement data files in the order given, adding each one that reads\n"
    "correctly to the statistics, and prints the results.\n"
    "\n";

// After the options, before the units of every field.
const char USAGE_UNITS[] =
    "\n"
    "Units. The scale factor on the second line of a file converts its measurements to\n"
    "metres (0.000001 for micrometres); every length below is in metres when it does.\n"
    "The page shows the same values; --clip writes micrometres.\n";

const char USAGE_END[] =
    "\n"
    "Messages of the loads go to standard error, one per line, each with the reason a\n"
    "file was refused. A file whose scale factor is 1 while all its values are above 1\n"
    "looks unscaled (micrometres or pixels taken as metres): a warning says so.\n"
    "Exit status: 0 when every file loaded, 1 when any file was refused, there was\n"
    "nothing to copy or to plot, or the figure could not be written, 2 on a usage error.\n";

// The messages of the loads: kept for the JSON and the CSV, and each printed once to
// standard error, with the reason when it refuses a file, unless quiet.
struct MessageLog {
    std::vector<ReportMessage> messages;
    std::string file;         // the file being loaded, empty between loads
    std::size_t printed = 0;  // messages already handled by printNewMessages
    bool quiet = false;
};

// The message box of the window, for a terminal: the log travels as the box's owner.
void logMessage(MessageOwner owner, const char* text, const char*, MessageIcon) {
    auto* log = static_cast<MessageLog*>(owner);
    log->messages.push_back({log->file, text, "", 0});
}

void printNewMessages(MessageLog& log) {
    for (; log.printed < log.messages.size(); ++log.printed) {
        const ReportMessage& message = log.messages[log.printed];
        if (log.quiet) continue;
        std::fprintf(stderr, "%s%s%s%s\n", PROGRAM_PREFIX, message.text.c_str(), message.reason.empty() ? "" : ": ",
                     message.reason.c_str());
    }
}

// The whole text of one of the core's snprintf-like formatters.
template <typename Format>
std::string formatted(Format format) {
    std::string text(format(nullptr, 0), '\0');
    format(text.data(), text.size() + 1);
    return text;
}

// One file, as the Open command hands it on: the path into dataFilePath, then the load,
// which reads the file unless a worker has read it ahead (prepared). A path longer than
// dataFilePath can hold is a file that cannot be found. The load's messages are printed,
// a refusal's with its reason; returns why the file was refused.
FileRefusal loadOneFile(AnalysisState& state, const char* path, MessageLog& log, const PreparedFile* prepared) {
    log.file = path;
    FileRefusal refusal = cannotOpenRefusal(RefusalReason::pathTooLong);
    if (setDataFilePath(state, path)) {
        refusal = prepared != nullptr ? loadPreparedFile(state, *prepared, &log) : loadDataFile(state, &log);
    } else {
        const std::string text = formatted([&](char* out, std::size_t capacity) {
            return formatRefusalMessage(out, capacity, refusal, path);
        });
        showMessage(&log, text.c_str(), nullptr, MessageIcon::error);
        state.dataValid = 0;
    }
    // A refused load shows exactly one message, its last: the box gives the reason under
    // its first line, a line of the report after it, so the two are kept apart.
    if (refusal.kind != FileErrorKind::none && !log.messages.empty()) {
        ReportMessage& shown = log.messages.back();
        shown.text = formatted([&](char* out, std::size_t capacity) { return formatRefusalMessage(out, capacity, refusal, path); });
        shown.reason = formatted([&](char* out, std::size_t capacity) { return formatRefusalReason(out, capacity, refusal); });
        shown.line = refusal.kind == FileErrorKind::badData ? refusal.line : 0;
    }
    printNewMessages(log);
    log.file.clear();
    return refusal;
}

// A file loaded into the accumulation: its outcome and set name are kept, and a file that
// looks unscaled is pointed out, since its lengths are then a million times too large.
bool loadAndSummarise(const char* path, MessageLog& log, LoadSummary& summary, const PreparedFile* prepared) {
    const bool loaded = loadOneFile(analysisState, path, log, prepared).kind == FileErrorKind::none;
    summary.files.push_back({path, loaded ? readableSetName(analysisState) : "", loaded});
    if (!loaded) ++summary.filesRefused;
    if (loaded && looksUnscaled(analysisState)) {
        std::fprintf(stderr,
                     "%swarning: %s looks unscaled: its scale factor is 1 and every value is above 1, so "
                     "micrometres or pixels are taken as metres (a factor of 0.000001 converts micrometres)\n",
                     PROGRAM_PREFIX, path);
    }
    return loaded;
}

// The sums beside the record for the hydraulic summaries and the classes, over every file
// since the start, and over one file alone for --per-file. Too large for the stack.
HydraulicSums hydraulicSums;
HydraulicSums aloneSums;

// The classes' width when they are wanted (for their table or the figure), else 0.
double classWidthKept(const ReportRequest& request) {
    return request.mode == OutputMode::classes || !request.plotPath.empty() ? request.classWidth : 0.0;
}

bool keepsHydraulicSums(const ReportRequest& request) { return request.hydraulics || classWidthKept(request) > 0.0; }

// A file loaded as loadAndSummarise does; what the file adds to the hydraulic sums is
// taken while its values are at hand, and its conduits are printed one by one.
void loadIntoReport(const ReportRequest& request, const char* path, MessageLog& log, LoadSummary& summary,
                    const PreparedFile* prepared) {
    if (!loadAndSummarise(path, log, summary, prepared)) return;
    if (keepsHydraulicSums(request)) addFileToHydraulicSums(hydraulicSums, analysisState);
    if (request.mode == OutputMode::perConduit) writePerConduitRows(stdout, path, summary.files.back().setName, analysisState);
}

// The record as the window has it when it opens: reset, nothing to show.
void startAnalysis(AnalysisState& state) {
    resetAnalysis(state);
    state.dataValid = 0;
}

void printPage(const ResultsPage& page, bool withPositions) {
    for (int32_t i = 0; i < page.count; ++i) {
        const PageLine& line = page.lines[i];
        if (withPositions) std::printf("%d\t%d\t", line.x, line.y);
        std::fwrite(line.text, 1, static_cast<std::size_t>(line.length), stdout);
        std::fputc('\n', stdout);
    }
}

// The SaveClip command without the clipboard: the same two refusals, then the text.
int printClip(const AnalysisState& state, MessageLog& log) {
    if (SaveClipRefusal refusal = saveClipRefusal(state); refusal.text != nullptr) {
        showMessage(&log, refusal.text, nullptr, refusal.warning ? MessageIcon::error : MessageIcon::information);
        return EXIT_LOAD_FAILED;
    }
    const std::string text = buildSaveClipText(state);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return EXIT_LOADED;
}

// The summaries of one --per-file row: none for a refused file, as it has no results.
std::optional<HydraulicSummary> perFileHydraulics(const ReportRequest& request, const AnalysisState* state,
                                                  const HydraulicSums& sums) {
    if (!request.hydraulics || state == nullptr) return std::nullopt;
    return summarizeHydraulics(*state, sums, request.hydraulicSettings);
}

// The read of file `index` done ahead, or null when the files are read on this thread.
const PreparedFile* preparedFile(ReadAhead* ahead, std::size_t index) {
    return ahead != nullptr ? &awaitFile(*ahead, index) : nullptr;
}

// Each file on its own (in a record of its own, after a reset), then all files together.
// A file read ahead is read once and loaded into both records.
void loadAndPrintPerFile(const ReportRequest& request, MessageLog& log, LoadSummary& summary, ReadAhead* ahead) {
    static AnalysisState alone;  // too large for the stack
    CsvTable<PerFileRow> table = perFileTable();
    if (request.hydraulics) addHydraulicColumns(table, request.hydraulicSettings);
    writeCsvHeader(stdout, table);
    for (std::size_t i = 0; i < request.files.size(); ++i) {
        const char* file = request.files[i];
        const PreparedFile* prepared = preparedFile(ahead, i);
        loadIntoReport(request, file, log, summary, prepared);
        MessageLog aloneLog;
        aloneLog.quiet = true;
        startAnalysis(alone);
        resetHydraulicSums(aloneSums, 0.0);
        if (loadOneFile(alone, file, aloneLog, prepared).kind == FileErrorKind::none && request.hydraulics) {
            addFileToHydraulicSums(aloneSums, alone);
        }
        const ReportMessage* message = aloneLog.messages.empty() ? nullptr : &aloneLog.messages.front();
        const AnalysisState* loaded = alone.dataValid == 1 ? &alone : nullptr;
        const std::optional<HydraulicSummary> hydraulics = perFileHydraulics(request, loaded, aloneSums);
        writeCsvRow(stdout, table, {summary.files.back(), message, loaded, hydraulics ? &*hydraulics : nullptr});
    }
    const LoadedFile allFiles{"(all files)", "", true};
    const std::optional<HydraulicSummary> hydraulics = perFileHydraulics(request, &analysisState, hydraulicSums);
    writeCsvRow(stdout, table, {allFiles, nullptr, &analysisState, hydraulics ? &*hydraulics : nullptr});
}

HydraulicSummary hydraulicSummary(const ReportRequest& request) {
    return summarizeHydraulics(analysisState, hydraulicSums, request.hydraulicSettings);
}

int printReport(const ReportRequest& request, MessageLog& log, LoadSummary& summary) {
    switch (request.mode) {
        case OutputMode::page:
            if (!request.plotPath.empty() && !request.modeChosen) break;  // the figure alone
            printPage(layoutResultsPage(analysisState, request.metrics), false);
            // Under a page that shows results, as the window shows none after a refused file.
            if (request.hydraulics && analysisState.dataValid == 1) {
                writeHydraulicLines(stdout, hydraulicSummary(request), request.hydraulicSettings);
            }
            break;
        case OutputMode::layout: printPage(layoutResultsPage(analysisState, request.metrics), true); break;
        case OutputMode::clip: return printClip(analysisState, log);
        case OutputMode::json:
            summary.messages = log.messages;
            writeJsonReport(stdout, analysisState, summary,
                            request.hydraulics ? hydraulicJsonMember(hydraulicSummary(request), request.hydraulicSettings)
                                               : nlohmann::ordered_json());
            break;
        case OutputMode::classes: writeClassTable(stdout, hydraulicSums.classes); break;
        case OutputMode::perFile:
        case OutputMode::perConduit: break;  // printed while loading
    }
    return EXIT_LOADED;
}

// The class figure of everything loaded. It replaces a file of that name whole or not at
// all: a figure that could not be finished leaves the earlier one as it was.
int writePlot(const ReportRequest& request, const LoadSummary& summary) {
    const HydraulicSummary hydraulic = hydraulicSummary(request);
    const ClassFigure figure = classFigure(hydraulicSums.classes, figureTitle(summary.files), hydraulic.hydraulicDiameter);
    if (figure.classes.empty()) {
        std::fprintf(stderr, "%snothing to plot: %s\n", PROGRAM_PREFIX,
                     hydraulicSums.finitePositive == 0 ? "no conduit has a finite, positive diameter"
                                                       : "every conduit lies beyond the largest class");
        return EXIT_LOAD_FAILED;
    }
    const std::string problem = writeClassFigure(request.plotPath, request.plotFormat, figure);
    if (problem.empty()) return EXIT_LOADED;
    std::fprintf(stderr, "%scannot write the figure %s: %s\n", PROGRAM_PREFIX, request.plotPath.c_str(), problem.c_str());
    return EXIT_LOAD_FAILED;
}

int runReport(const ReportRequest& request) {
    MessageLog log;
    LoadSummary summary;
    setShowMessage(logMessage);
    startAnalysis(analysisState);
    resetHydraulicSums(hydraulicSums, classWidthKept(request));
    // One thread reads and accumulates as the window does; more read ahead for it.
    const std::size_t jobs = request.jobs > 0 ? request.jobs : availableProcessors();
    std::unique_ptr<ReadAhead> ahead;
    if (jobs > 1) {
        ahead = std::make_unique<ReadAhead>();
        startReadAhead(*ahead, request.files, jobs);
    }
    if (request.mode == OutputMode::perFile) {
        loadAndPrintPerFile(request, log, summary, ahead.get());
    } else {
        if (request.mode == OutputMode::perConduit) writePerConduitHeader(stdout);
        for (std::size_t i = 0; i < request.files.size(); ++i) {
            loadIntoReport(request, request.files[i], log, summary, preparedFile(ahead.get(), i));
        }
    }
    int printed = printReport(request, log, summary);
    printNewMessages(log);
    if (!request.plotPath.empty() && writePlot(request, summary) != EXIT_LOADED) printed = EXIT_LOAD_FAILED;
    // A script must learn of every refused file, not only of a refused last one.
    const int status = summary.filesRefused > 0 ? EXIT_LOAD_FAILED : printed;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%scannot write the output\n", PROGRAM_PREFIX);
        return EXIT_LOAD_FAILED;
    }
    return status;
}

void printHelp(std::FILE* out) {
    std::fputs(USAGE, out);
    printReportOptions(out);
    std::fputs(USAGE_UNITS, out);
    writeUnitsHelp(out);
    std::fputs(USAGE_END, out);
}

}  // namespace

int main(int argc, char** argv) {
    const ReportRequest request = parseReportCommandLine(argc, argv);
    const auto answered = cli::answerBeforeWork(REPORT_PROGRAM, request.error, request.help, request.version, printHelp);
    return answered ? *answered : runReport(request);
}
