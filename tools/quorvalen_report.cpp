// quorvalen-report: the analysis for people and scripts on machines without the window.
// Loads data files in the order given, exactly as one Open of several files does, and
// prints the results page, its layout, the SaveClip text, JSON or a per-file CSV table;
// beyond the page, the hydraulic summaries, the diameter classes with their figure and
// the conduits one by one.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis_state.h"
#include "core/data_file.h"
#include "core/file_refusal.h"
#include "core/message.h"
#include "figure/class_figure.h"
#include "hydraulics/area.h"
#include "hydraulics/hydraulic_sums.h"
#include "quorvalen_version.h"
#include "tools/command_line.h"
#include "tools/hydraulic_output.h"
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
    "  --per-conduit     CSV: one row per conduit in file order: file, set name, kind,\n"
    "                    index within its kind, measurements as scaled, circularized\n"
    "                    diameter in m and in um\n"
    "  --classes[=WIDTH] CSV: the conduits in classes of circularized diameter WIDTH um\n"
    "                    wide (10 by default): bounds in um, conduits, % of conduits,\n"
    "                    % of Kh (of sum d^4) and its running sum; a last row counts the\n"
    "                    values that are not finite or not positive\n"
    "  --plot FILE       also draw the classes (of --classes, else 10 um) as a figure:\n"
    "                    FILE ends in .png, .svg or .pdf; without an output option\n"
    "                    above, nothing else is printed\n"
    "\n"
    "Hydraulic summaries, added to the page, --json and --per-file:\n"
    "  --hydraulics      Dh = sum d^5 / sum d^4 (m), the hydraulically weighted\n"
    "                    diameter, and Kh = pi rho sum d^4 / (128 eta), the theoretical\n"
    "                    conductivity (kg m MPa-1 s-1), over every circularized value d\n"
    "                    as the page's statistics take them; NA (null) when no value is\n"
    "                    finite and positive\n"
    "  --area AREA       the measured image area with its unit (1.5mm2, 1500000um2;\n"
    "                    um2, mm2, cm2 or m2): adds the conduit density (mm-2) and\n"
    "                    Ks = Kh / AREA (kg m-1 MPa-1 s-1)\n"
    "  --viscosity ETA   the fluid's viscosity in Pa s (water at 20 C: 1.002e-3)\n"
    "  --density RHO     the fluid's density in kg m-3 (water at 20 C: 998.2)\n"
    "                    Each of --area, --viscosity, --density implies --hydraulics.\n"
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
    "Exit status: 0 when every file loaded, 1 when any file was refused, there was\n"
    "nothing to copy or to plot, or the figure could not be written, 2 on a usage error.\n";

enum class OutputMode { page, layout, clip, json, perFile, perConduit, classes };

enum class Argument { none, required, optional };

struct OptionSpec {
    std::string_view name;
    OutputMode mode;
    Argument argument;
};

constexpr OptionSpec OUTPUT_OPTIONS[] = {
    {"--layout", OutputMode::layout, Argument::required},
    {"--clip", OutputMode::clip, Argument::none},
    {"--json", OutputMode::json, Argument::none},
    {"--per-file", OutputMode::perFile, Argument::none},
    {"--per-conduit", OutputMode::perConduit, Argument::none},
    {"--classes", OutputMode::classes, Argument::optional},
};

// Classes of 10 um unless --classes=WIDTH says otherwise: fine enough for vessels of 20 to
// 400 um, as wood anatomists class them.
constexpr double DEFAULT_CLASS_WIDTH_MICROMETRES = 10.0;

struct ReportRequest {
    OutputMode mode = OutputMode::page;
    bool modeChosen = false;
    bool help = false;
    bool version = false;
    ViewMetrics metrics{};
    std::size_t jobs = 0;  // threads that read the files; 0 until given
    bool hydraulics = false;  // the summaries under the page, in the JSON, in the CSV
    HydraulicSettings hydraulicSettings = WATER_AT_20C;
    double classWidth = DEFAULT_CLASS_WIDTH_MICROMETRES;
    std::string plotPath;  // empty: no figure
    FigureFormat plotFormat = FigureFormat::png;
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

// The output options that were there first: a conflict among them keeps its first
// wording, which scripts may match.
bool isFirstOutputMode(OutputMode mode) {
    return mode == OutputMode::layout || mode == OutputMode::clip || mode == OutputMode::json || mode == OutputMode::perFile;
}

std::string outputConflict(OutputMode chosen, OutputMode again) {
    if (isFirstOutputMode(chosen) && isFirstOutputMode(again)) return "only one of --layout, --clip, --json, --per-file may be given";
    return "only one of --layout, --clip, --json, --per-file, --per-conduit, --classes may be given";
}

// A positive, finite number written in full ("10", "2.5", "1e-3"), for a class width, a
// viscosity or a density.
bool parsePositive(std::string_view text, double& number) {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) || !(value > 0.0)) return false;
    number = value;
    return true;
}

bool parseClassWidth(std::string_view text, double& width) { return parsePositive(text, width); }

std::string applyHydraulics(ReportRequest& request, std::string_view) {
    request.hydraulics = true;
    return {};
}

// The area's problems, each said with what to write instead.
std::string areaProblemText(AreaProblem problem, std::string_view value) {
    const std::string units = AREA_UNITS_TEXT;
    switch (problem) {
        case AreaProblem::none: return {};
        case AreaProblem::notANumber: return quotedProblem("", value, " is not an area: write a number and its unit, as 1.5mm2");
        case AreaProblem::noUnit: return quotedProblem("the area ", value, " needs a unit, " + units + ", as in 1.5mm2");
        case AreaProblem::unknownUnit: return quotedProblem("the area ", value, " has an unknown unit: use " + units);
        case AreaProblem::notPositive: return quotedProblem("the area ", value, " must be above 0");
    }
    return {};
}

std::string applyArea(ReportRequest& request, std::string_view value) {
    Area area{};
    const AreaProblem problem = parseArea(value, area);
    if (problem != AreaProblem::none) return areaProblemText(problem, value);
    request.hydraulicSettings.areaSquareMetres = area.squareMetres;
    request.hydraulicSettings.areaSquareMillimetres = area.squareMillimetres;
    request.hydraulics = true;
    return {};
}

std::string applyViscosity(ReportRequest& request, std::string_view value) {
    if (!parsePositive(value, request.hydraulicSettings.viscosity)) {
        return quotedProblem("", value, " is not a viscosity: a number of Pa s above 0 (water at 20 C: 1.002e-3)");
    }
    request.hydraulics = true;
    return {};
}

std::string applyDensity(ReportRequest& request, std::string_view value) {
    if (!parsePositive(value, request.hydraulicSettings.density)) {
        return quotedProblem("", value, " is not a density: a number of kg m-3 above 0 (water at 20 C: 998.2)");
    }
    request.hydraulics = true;
    return {};
}

// Why the figure could not be written to path, found before anything is loaded or
// printed; empty when it can be.
std::string plotProblem(std::string_view path, FigureFormat& format) {
    namespace fs = std::filesystem;
    if (!figureFormatOf(path, format)) return quotedProblem("", path, " is not a figure file: its name must end in .png, .svg or .pdf");
    if (const char* reason = figuresUnavailableReason()) return reason;
    const fs::path file{std::string(path)};
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code error;
    if (fs::is_directory(file, error)) return quotedProblem("cannot write the figure: ", path, " is a folder");
    if (!fs::is_directory(folder, error)) return quotedProblem("cannot write the figure: there is no folder ", folder.string(), "");
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return quotedProblem("cannot write the figure: no permission to write in the folder ", folder.string(), "");
    }
    if (fs::exists(file, error) && access(file.c_str(), W_OK) != 0) {
        return quotedProblem("cannot write the figure: no permission to replace ", path, "");
    }
    return {};
}

std::string applyPlot(ReportRequest& request, std::string_view value) {
    std::string problem = plotProblem(value, request.plotFormat);
    if (problem.empty()) request.plotPath = value;
    return problem;
}

// Options that set something rather than choose the output.
constexpr SettingOption<ReportRequest> SETTING_OPTIONS[] = {
    {"--hydraulics", nullptr, applyHydraulics},
    {"--area", "AREA", applyArea},
    {"--viscosity", "ETA", applyViscosity},
    {"--density", "RHO", applyDensity},
    {"--plot", "FILE", applyPlot},
};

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
    const OptionArgument split = splitOptionArgument(argv[i]);
    const std::string_view arg = split.name;
    std::string_view value = split.value;
    const bool inlineValue = split.inlineValue;
    if (takeHelpOrVersion(split, request.help, request.version)) return 1;
    if (const auto* setting = findSettingOption(SETTING_OPTIONS, arg)) {
        return takeSettingOption(request, *setting, split, argc, argv, i, request.error);
    }
    const OptionSpec* option = findOption(arg);
    if (option == nullptr || (inlineValue && option->argument == Argument::none)) {
        request.error = quotedProblem("unknown option ", argv[i], "");
        return 1;
    }
    if (request.modeChosen) {
        request.error = outputConflict(request.mode, option->mode);
        return 1;
    }
    request.mode = option->mode;
    request.modeChosen = true;
    if (option->argument == Argument::none) return 1;
    if (option->argument == Argument::optional) {
        if (inlineValue && !parseClassWidth(value, request.classWidth)) {
            request.error = quotedProblem("", value, " is not a class width: a number of micrometres above 0");
        }
        return 1;
    }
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

// The outputs that show the hydraulic summaries; --plot alone prints nothing.
bool showsHydraulics(const ReportRequest& request) {
    if (!request.modeChosen) return request.plotPath.empty();
    return request.mode == OutputMode::json || request.mode == OutputMode::perFile;
}

ReportRequest parseCommandLine(int argc, char** argv) {
    ReportRequest request;
    walkArguments(
        argc, argv, [&](int i) { return takeOption(request, argc, argv, i); },
        [&](const char* file) { request.files.push_back(file); }, [&] { return !request.error.empty(); });
    if (request.error.empty() && !request.help && !request.version && request.files.empty()) request.error = "no data file given";
    if (request.error.empty() && request.hydraulics && !showsHydraulics(request)) {
        request.error = "--hydraulics, --area, --viscosity and --density add to the page, --json or --per-file";
    }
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

// The summaries' fields of one --per-file row: empty for a refused file, as its results are.
std::string perFileHydraulicFields(const ReportRequest& request, const AnalysisState* state, const HydraulicSums& sums) {
    if (!request.hydraulics) return {};
    const HydraulicSettings& settings = request.hydraulicSettings;
    if (state == nullptr) {
        const std::string columns = hydraulicCsvColumns(settings);
        return std::string(static_cast<std::size_t>(std::count(columns.begin(), columns.end(), ',')), ',');
    }
    return hydraulicCsvFields(summarizeHydraulics(*state, sums, settings), settings);
}

// The read of file `index` done ahead, or null when the files are read on this thread.
const PreparedFile* preparedFile(ReadAhead* ahead, std::size_t index) {
    return ahead != nullptr ? &awaitFile(*ahead, index) : nullptr;
}

// Each file on its own (in a record of its own, after a reset), then all files together.
// A file read ahead is read once and loaded into both records.
void loadAndPrintPerFile(const ReportRequest& request, MessageLog& log, LoadSummary& summary, ReadAhead* ahead) {
    static AnalysisState alone;  // too large for the stack
    writeCsvHeader(stdout, request.hydraulics ? hydraulicCsvColumns(request.hydraulicSettings) : std::string());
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
        writeCsvRow(stdout, summary.files.back(), message, loaded, perFileHydraulicFields(request, loaded, aloneSums));
    }
    writeCsvRow(stdout, {"(all files)", "", true}, nullptr, &analysisState,
                perFileHydraulicFields(request, &analysisState, hydraulicSums));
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
                                               : std::string());
            break;
        case OutputMode::classes: writeClassTable(stdout, hydraulicSums.classes); break;
        case OutputMode::perFile:
        case OutputMode::perConduit: break;  // printed while loading
    }
    return EXIT_LOADED;
}

// The class figure of everything loaded. A figure that could not be finished is removed,
// so that no half-written file is taken for a result.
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
    std::remove(request.plotPath.c_str());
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
