// quorvalen-report: the analysis for people and scripts on machines without the window.
// Loads data files in the order given, exactly as one Open of several files does, and
// prints the results page, its layout, the SaveClip text, JSON or a per-file CSV table.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis_state.h"
#include "core/data_file.h"
#include "core/file_refusal.h"
#include "core/message.h"
#include "quorvalen_version.h"
#include "tools/read_ahead.h"
#include "tools/report_output.h"
#include "view/results_page.h"
#include "view/saveclip_text.h"

namespace {

constexpr int EXIT_LOADED = 0;
constexpr int EXIT_LOAD_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Every line the tool writes to standard error starts with its name.
constexpr const char PROGRAM_PREFIX[] = "quorvalen-report: ";

const char USAGE[] =
    "Usage: quorvalen-report [OPTION] FILE...\n"
    "Loads the measurement data files in the order given, adding each one that reads\n"
    "correctly to the statistics, and prints the results.\n"
    "\n"
    "  (no option)       the lines of the results page, one per line\n"
    "  --layout W,CW,L   each page line as x<TAB>y<TAB>text, for a window W pixels wide\n"
    "                    and a font of CW by L pixels\n"
    "  --clip            the SaveClip text: every value in micrometres, CR LF lines\n"
    "  --json            every count, extreme and result as one JSON object, with the\n"
    "                    unit of each, every file's set name, and the messages of the\n"
    "                    loads with the reason a file was refused\n"
    "  --per-file        CSV: one row per file as if loaded alone (its set name, its\n"
    "                    message and the reason), then all files together\n"
    "  -j N, --jobs N    read the files on N threads (default: every processor the\n"
    "                    program may use); the output is the same for every N\n"
    "  -h, --help        show this text\n"
    "  --version         show the version\n"
    "  --                end of options; every later argument is a file\n"
    "\n"
    "Units. The scale factor on the second line of a file converts its measurements to\n"
    "metres (0.000001 for micrometres); every length below is in metres when it does.\n"
    "The page shows the same values; --clip writes micrometres.\n";

const char USAGE_END[] =
    "\n"
    "Messages of the loads go to standard error, one per line, each with the reason a\n"
    "file was refused. A file whose scale factor is 1 while all its values are above 1\n"
    "looks unscaled (micrometres or pixels taken as metres): a warning says so.\n"
    "Exit status: 0 when every file loaded, 1 when any file was refused or there was\n"
    "nothing to copy, 2 on a usage error.\n";

enum class OutputMode { page, layout, clip, json, perFile };

struct OptionSpec {
    std::string_view name;
    OutputMode mode;
    bool takesArgument;
};

constexpr OptionSpec OUTPUT_OPTIONS[] = {
    {"--layout", OutputMode::layout, true},
    {"--clip", OutputMode::clip, false},
    {"--json", OutputMode::json, false},
    {"--per-file", OutputMode::perFile, false},
};

struct ReportRequest {
    OutputMode mode = OutputMode::page;
    bool modeChosen = false;
    bool help = false;
    bool version = false;
    ViewMetrics metrics{};
    std::size_t jobs = 0;  // threads that read the files; 0 until given
    std::vector<const char*> files;
    std::string error;  // a usage error, empty when the command line is good
};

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

// "W,CW,L": three signed 32-bit integers.
bool parseMetrics(std::string_view text, ViewMetrics& metrics) {
    int32_t* fields[] = {&metrics.clientWidth, &metrics.charWidth, &metrics.lineHeight};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (std::size_t i = 0; i < 3; ++i) {
        const auto [next, ec] = std::from_chars(p, end, *fields[i]);
        if (ec != std::errc{}) return false;
        const char expected = i < 2 ? ',' : '\0';
        if (expected == '\0') return next == end;
        if (next == end || *next != expected) return false;
        p = next + 1;
    }
    return false;
}

const OptionSpec* findOption(std::string_view name) {
    for (const OptionSpec& option : OUTPUT_OPTIONS) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

// A usage problem that quotes what the user wrote. Built by appending: GCC 12 at -O3 warns
// falsely (-Wrestrict) about "'" + std::string(...) chains.
std::string quotedProblem(std::string_view before, std::string_view quoted, std::string_view after) {
    std::string text;
    text.append(before).append("'").append(quoted).append("'").append(after);
    return text;
}

// More readers than this would only wait for the one thread that accumulates.
constexpr std::size_t MAX_JOBS = 1024;

// "-j N", "-jN", "--jobs N" or "--jobs=N"; returns the number of arguments used, 0 when
// the argument is not this option.
int takeJobs(ReportRequest& request, int argc, char** argv, int i) {
    const std::string_view arg = argv[i];
    std::string_view value;
    int used = 1;
    if (arg == "-j" || arg == "--jobs") {
        if (i + 1 >= argc) {
            request.error = quotedProblem("option ", arg, " needs a number of threads");
            return 1;
        }
        value = argv[i + 1];
        used = 2;
    } else if (arg.starts_with("--jobs=")) {
        value = arg.substr(7);
    } else if (arg.starts_with("-j")) {
        value = arg.substr(2);
    } else {
        return 0;
    }
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), request.jobs);
    if (ec != std::errc{} || end != value.data() + value.size() || request.jobs < 1 || request.jobs > MAX_JOBS) {
        request.error = quotedProblem("", value, " is not a number of threads from 1 to 1024");
    }
    return used;
}

// Takes one option (and its argument); returns the number of arguments used.
int takeOption(ReportRequest& request, int argc, char** argv, int i) {
    if (const int used = takeJobs(request, argc, argv, i); used > 0) return used;
    std::string_view arg = argv[i];
    std::string_view value;
    bool inlineValue = false;
    if (const auto eq = arg.find('='); eq != std::string_view::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        inlineValue = true;
    }
    if ((arg == "--help" || arg == "-h") && !inlineValue) {
        request.help = true;
        return 1;
    }
    if (arg == "--version" && !inlineValue) {
        request.version = true;
        return 1;
    }
    const OptionSpec* option = findOption(arg);
    if (option == nullptr || (inlineValue && !option->takesArgument)) {
        request.error = quotedProblem("unknown option ", argv[i], "");
        return 1;
    }
    if (request.modeChosen) {
        request.error = "only one of --layout, --clip, --json, --per-file may be given";
        return 1;
    }
    request.mode = option->mode;
    request.modeChosen = true;
    if (!option->takesArgument) return 1;
    if (!inlineValue) {
        if (i + 1 >= argc) {
            request.error = quotedProblem("option ", arg, " needs W,CW,L");
            return 1;
        }
        value = argv[i + 1];
    }
    if (!parseMetrics(value, request.metrics)) request.error = quotedProblem("", value, " is not W,CW,L");
    return inlineValue ? 1 : 2;
}

ReportRequest parseCommandLine(int argc, char** argv) {
    ReportRequest request;
    bool optionsEnded = false;
    for (int i = 1; i < argc && request.error.empty();) {
        const bool isOption = !optionsEnded && argv[i][0] == '-' && argv[i][1] != '\0';
        if (isOption && std::strcmp(argv[i], "--") == 0) {
            optionsEnded = true;
            ++i;
        } else if (isOption) {
            i += takeOption(request, argc, argv, i);
        } else {
            request.files.push_back(argv[i++]);
        }
    }
    if (request.error.empty() && !request.help && !request.version && request.files.empty()) request.error = "no data file given";
    return request;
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
    // A refused load shows exactly one message, its last.
    if (refusal.kind != FileErrorKind::none && !log.messages.empty()) {
        ReportMessage& shown = log.messages.back();
        shown.reason = formatted([&](char* out, std::size_t capacity) { return formatRefusalReason(out, capacity, refusal); });
        shown.line = refusal.kind == FileErrorKind::badData ? refusal.line : 0;
    }
    printNewMessages(log);
    log.file.clear();
    return refusal;
}

// A file loaded into the accumulation: its outcome and set name are kept, and a file that
// looks unscaled is pointed out, since its lengths are then a million times too large.
void loadAndSummarise(const char* path, MessageLog& log, LoadSummary& summary, const PreparedFile* prepared) {
    const bool loaded = loadOneFile(analysisState, path, log, prepared).kind == FileErrorKind::none;
    summary.files.push_back({path, loaded ? readableSetName(analysisState) : "", loaded});
    if (!loaded) ++summary.filesRefused;
    if (loaded && looksUnscaled(analysisState)) {
        std::fprintf(stderr,
                     "%swarning: %s looks unscaled: its scale factor is 1 and every value is above 1, so "
                     "micrometres or pixels are taken as metres (a factor of 0.000001 converts micrometres)\n",
                     PROGRAM_PREFIX, path);
    }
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

// The read of file `index` done ahead, or null when the files are read on this thread.
const PreparedFile* preparedFile(ReadAhead* ahead, std::size_t index) {
    return ahead != nullptr ? &awaitFile(*ahead, index) : nullptr;
}

// Each file on its own (in a record of its own, after a reset), then all files together.
// A file read ahead is read once and loaded into both records.
void loadAndPrintPerFile(const std::vector<const char*>& files, MessageLog& log, LoadSummary& summary,
                         ReadAhead* ahead) {
    static AnalysisState alone;  // too large for the stack
    writeCsvHeader(stdout);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const char* file = files[i];
        const PreparedFile* prepared = preparedFile(ahead, i);
        loadAndSummarise(file, log, summary, prepared);
        MessageLog aloneLog;
        aloneLog.quiet = true;
        startAnalysis(alone);
        loadOneFile(alone, file, aloneLog, prepared);
        const ReportMessage* message = aloneLog.messages.empty() ? nullptr : &aloneLog.messages.front();
        writeCsvRow(stdout, summary.files.back(), message, alone.dataValid == 1 ? &alone : nullptr);
    }
    writeCsvRow(stdout, {"(all files)", "", true}, nullptr, &analysisState);
}

int printReport(const ReportRequest& request, MessageLog& log, LoadSummary& summary) {
    switch (request.mode) {
        case OutputMode::page: printPage(layoutResultsPage(analysisState, request.metrics), false); break;
        case OutputMode::layout: printPage(layoutResultsPage(analysisState, request.metrics), true); break;
        case OutputMode::clip: return printClip(analysisState, log);
        case OutputMode::json:
            summary.messages = log.messages;
            writeJsonReport(stdout, analysisState, summary);
            break;
        case OutputMode::perFile: break;  // printed while loading
    }
    return EXIT_LOADED;
}

int runReport(const ReportRequest& request) {
    MessageLog log;
    LoadSummary summary;
    setShowMessage(logMessage);
    startAnalysis(analysisState);
    // One thread reads and accumulates as the window does; more read ahead for it.
    const std::size_t jobs = request.jobs > 0 ? request.jobs : availableProcessors();
    std::unique_ptr<ReadAhead> ahead;
    if (jobs > 1) {
        ahead = std::make_unique<ReadAhead>();
        startReadAhead(*ahead, request.files, jobs);
    }
    if (request.mode == OutputMode::perFile) {
        loadAndPrintPerFile(request.files, log, summary, ahead.get());
    } else {
        for (std::size_t i = 0; i < request.files.size(); ++i) {
            loadAndSummarise(request.files[i], log, summary, preparedFile(ahead.get(), i));
        }
    }
    const int printed = printReport(request, log, summary);
    printNewMessages(log);
    // A script must learn of every refused file, not only of a refused last one.
    const int status = summary.filesRefused > 0 ? EXIT_LOAD_FAILED : printed;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%scannot write the output\n", PROGRAM_PREFIX);
        return EXIT_LOAD_FAILED;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const ReportRequest request = parseCommandLine(argc, argv);
    if (!request.error.empty()) {
        std::fprintf(stderr, "%s%s (try 'quorvalen-report --help')\n", PROGRAM_PREFIX, request.error.c_str());
        return EXIT_USAGE;
    }
    if (request.help) {
        std::fputs(USAGE, stdout);
        writeUnitsHelp(stdout);
        std::fputs(USAGE_END, stdout);
        return EXIT_LOADED;
    }
    if (request.version) {
        std::printf("quorvalen-report (Quorvalen) %s\n", QUORVALEN_VERSION);
        return EXIT_LOADED;
    }
    return runReport(request);
}
