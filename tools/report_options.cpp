// quorvalen-report's options: one table, each row with the function that checks its value
// and applies it to the request.
#include "tools/report_options.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "cli/options.h"
#include "files/safe_write.h"
#include "hydraulics/area.h"

namespace {

using cli::quotedProblem;

// "W,CW,L": three signed 32-bit integers.
bool parseMetrics(std::string_view text, ViewMetrics& metrics) {
    // The pointers are in the text's order, width, character width and line height, so one loop
    // fills each field in turn; for "800,8,16", clientWidth becomes 800, charWidth 8 and
    // lineHeight 16.
    int32_t* fields[] = {&metrics.clientWidth, &metrics.charWidth, &metrics.lineHeight};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (std::size_t i = 0; i < 3; ++i) {
        // from_chars writes each field as it reads it, so text refused at a later field leaves the
        // earlier fields already changed. A leading '+', a space or a value beyond 32 bits fails
        // here.
        const auto [next, ec] = std::from_chars(p, end, *fields[i]);
        if (ec != std::errc{}) return false;
        const char expected = i < 2 ? ',' : '\0';
        // The third number must end the text exactly: "800,8,16x" is refused because next stops at
        // the 'x'.
        if (expected == '\0') return next == end;
        if (next == end || *next != expected) return false;
        p = next + 1;
    }
    return false;
}

// The output options that were there first: a conflict among them keeps its first
// wording, which scripts may match.
bool isFirstOutputMode(OutputMode mode) {
    // These four are the modes the short conflict message names.
    return mode == OutputMode::layout || mode == OutputMode::clip || mode == OutputMode::json || mode == OutputMode::perFile;
}

std::string outputConflict(OutputMode chosen, OutputMode again) {
    // Two of the four, as --json then --clip, get the short wording; any pair with --per-conduit
    // or --classes, as --json then --classes, gets the long one.
    if (isFirstOutputMode(chosen) && isFirstOutputMode(again)) return "only one of --layout, --clip, --json, --per-file may be given";
    return "only one of --layout, --clip, --json, --per-file, --per-conduit, --classes may be given";
}

// One output per run: the problem when another was chosen already.
std::string chooseMode(ReportRequest& request, OutputMode mode) {
    // A second output option leaves request.mode at the first one chosen. The page is the default,
    // so it never sets modeChosen.
    if (request.modeChosen) return outputConflict(request.mode, mode);
    request.mode = mode;
    request.modeChosen = true;
    return {};
}

// One instance per mode fills the table's function slot. These options take no value, so it is
// ignored.
template <OutputMode mode>
std::string applyMode(ReportRequest& request, const char*) {
    return chooseMode(request, mode);
}

std::string applyLayout(ReportRequest& request, const char* value) {
    // The mode is claimed before W,CW,L is read, so a second output option is reported rather than
    // a bad value given to it.
    if (std::string problem = chooseMode(request, OutputMode::layout); !problem.empty()) return problem;
    if (!parseMetrics(value, request.metrics)) return quotedProblem("", value, " is not W,CW,L");
    return {};
}

// How a number given in full ("10", "2.5", "1e-3") fails to be one the summaries can use.
enum class NumberProblem { none, notPositive, outOfRange };

// A number written in full, above 0, whose value in SI units (value times toSI) is one the
// summaries can compute with.
NumberProblem parseSetting(std::string_view text, double toSI, double& number) {
    double value = 0.0;
    // from_chars reads forms like "10", "2.5" or "1e-3", with no leading '+' or spaces.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number. "2.5um" stops at 'u' and counts as notPositive, the same
    // as "0" or "inf".
    const bool whole = end == text.data() + text.size();
    if (ec != std::errc{} || !whole || !std::isfinite(value) || !(value > 0.0)) return NumberProblem::notPositive;
    // The range is checked in SI units, but the number is stored as given. For a class width, 10
    // micrometres is checked as 10 × METRES_PER_MICROMETRE and stored as 10.
    if (!isComputableSetting(value * toSI)) return NumberProblem::outOfRange;
    // The number is written only on success, so a refused value leaves the earlier setting or
    // default in place.
    number = value;
    return NumberProblem::none;
}

// What is wrong with a setting: notWhat says what it must be; quantity names it in the
// out-of-range message, with the unit its range is given in.
std::string settingProblem(NumberProblem problem, std::string_view value, const char* notWhat, const char* quantity) {
    if (problem == NumberProblem::none) return {};
    // notWhat is appended straight after the quoted value, so each caller starts it with a space.
    if (problem == NumberProblem::notPositive) return quotedProblem("", value, notWhat);
    return quotedProblem("", value, std::string(" is out of range for ") + quantity + ": it must lie between " + COMPUTABLE_RANGE_TEXT);
}

std::string applyClasses(ReportRequest& request, const char* value) {
    if (std::string problem = chooseMode(request, OutputMode::classes); !problem.empty()) return problem;
    // A bare --classes, with no =WIDTH, keeps the request's default class width.
    if (value == nullptr) return {};
    return settingProblem(parseSetting(value, METRES_PER_MICROMETRE, request.classWidth), value,
                          " is not a class width: a number of micrometres above 0", "a class width (in m)");
}

std::string applyJobs(ReportRequest& request, const char* value) {
    const std::string_view text = value;
    // The count is parsed straight into request.jobs. A refused value still returns a problem,
    // which stops the run before jobs is used.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), request.jobs);
    // Trailing text such as "4x" is refused because end must reach the text's end, and so is any
    // count below 1 or above MAX_JOBS.
    if (ec != std::errc{} || end != text.data() + text.size() || request.jobs < 1 || request.jobs > MAX_JOBS) {
        return quotedProblem("", text, " is not a number of threads from 1 to 1024");
    }
    return {};
}

std::string applyHydraulics(ReportRequest& request, const char*) {
    request.hydraulics = true;
    return {};
}

// The area's problems, each said with what to write instead.
std::string areaProblemText(AreaProblem problem, std::string_view value) {
    const std::string units = AREA_UNITS_TEXT;
    switch (problem) {
        // Each problem is reported with the value quoted and, where it helps, the units to use or
        // an example of a valid area.
        case AreaProblem::none: return {};
        case AreaProblem::notANumber: return quotedProblem("", value, " is not an area: write a number and its unit, as 1.5mm2");
        case AreaProblem::noUnit: return quotedProblem("the area ", value, " needs a unit, " + units + ", as in 1.5mm2");
        case AreaProblem::unknownUnit: return quotedProblem("the area ", value, " has an unknown unit: use " + units);
        case AreaProblem::notPositive: return quotedProblem("the area ", value, " must be above 0");
        case AreaProblem::outOfRange:
            return quotedProblem("the area ", value, std::string(" is out of range: in m2 and in mm2 it must lie between ") + COMPUTABLE_RANGE_TEXT);
    }
    return {};
}

std::string applyArea(ReportRequest& request, const char* value) {
    Area area{};
    // One parse gives the area in both square metres and square millimetres, and both are stored
    // for the summaries.
    const AreaProblem problem = parseArea(value, area);
    if (problem != AreaProblem::none) return areaProblemText(problem, value);
    request.hydraulicSettings.areaSquareMetres = area.squareMetres;
    request.hydraulicSettings.areaSquareMillimetres = area.squareMillimetres;
    // Giving an area implies --hydraulics. parseReportCommandLine then checks that the chosen
    // output shows the summaries.
    request.hydraulics = true;
    return {};
}

std::string applyViscosity(ReportRequest& request, const char* value) {
    // The viscosity is given in Pa s, already SI, so the factor is 1. --hydraulics is turned on
    // only when the value is accepted.
    const NumberProblem problem = parseSetting(value, 1.0, request.hydraulicSettings.viscosity);
    if (problem == NumberProblem::none) request.hydraulics = true;
    return settingProblem(problem, value, " is not a viscosity: a number of Pa s above 0 (water at 20 C: 1.002e-3)",
                          "a viscosity (in Pa s)");
}

std::string applyDensity(ReportRequest& request, const char* value) {
    // The density follows the same rules as the viscosity, in kg m-3 with a factor of 1.
    const NumberProblem problem = parseSetting(value, 1.0, request.hydraulicSettings.density);
    if (problem == NumberProblem::none) request.hydraulics = true;
    return settingProblem(problem, value, " is not a density: a number of kg m-3 above 0 (water at 20 C: 998.2)",
                          "a density (in kg m-3)");
}

// Why the figure could not be written to path, found before anything is loaded or
// printed; empty when it can be.
std::string plotProblem(std::string_view path, FigureFormat& format) {
    namespace fs = std::filesystem;
    // The file name's ending is checked first, so a wrong extension is reported even where figures
    // cannot be drawn at all.
    if (!figureFormatOf(path, format)) return quotedProblem("", path, " is not a figure file: its name must end in .png, .svg or .pdf");
    if (const char* reason = figuresUnavailableReason()) return reason;
    const fs::path file{std::string(path)};
    // A bare name such as "fig.png" has no parent path, so the current folder is the one checked.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code error;
    // The error_code overloads return false instead of throwing when the path does not exist. A
    // file that is not there yet passes these checks.
    if (fs::is_directory(file, error)) return quotedProblem("cannot write the figure: ", path, " is a folder");
    // A FIFO would hold the report until someone reads it; a device is no figure.
    if (targetProblem(file.string(), WriteMode::replace) == TargetProblem::notRegularFile) {
        return quotedProblem("cannot write the figure: ", path, " is not a regular file (a pipe or a device)");
    }
    if (!fs::is_directory(folder, error)) return quotedProblem("cannot write the figure: there is no folder ", folder.string(), "");
    // Creating a file in a folder needs both write and search permission on that folder, hence
    // W_OK | X_OK.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return quotedProblem("cannot write the figure: no permission to write in the folder ", folder.string(), "");
    }
    // Only a file that already exists must be writable itself. A new file depends only on the
    // folder checked above.
    if (fs::exists(file, error) && access(file.c_str(), W_OK) != 0) {
        return quotedProblem("cannot write the figure: no permission to replace ", path, "");
    }
    return {};
}

std::string applyPlot(ReportRequest& request, const char* value) {
    std::string problem = plotProblem(value, request.plotFormat);
    // plotPath stays empty unless every check passed, and runReport draws the figure only when
    // plotPath is set.
    if (problem.empty()) request.plotPath = value;
    return problem;
}

using cli::Value;
using Option = cli::Option<ReportRequest>;

// Rows without a name are lines of --help only.
constexpr Option REPORT_OPTIONS[] = {
    {{}, nullptr, {"(no option)", "the lines of the results page, one per line"}},
    {{'\0', "layout", Value::required, "W,CW,L"}, applyLayout,
     {"--layout W,CW,L", "each page line as x<TAB>y<TAB>text, for a window W pixels wide\n"
                         "and a font of CW by L pixels"}},
    {{'\0', "clip", Value::none, nullptr}, applyMode<OutputMode::clip>,
     {"--clip", "the SaveClip text: every value in micrometres, CR LF lines"}},
    {{'\0', "json", Value::none, nullptr}, applyMode<OutputMode::json>,
     {"--json", "every count, extreme and result as one JSON object, with the\n"
                "unit of each, every file's set name, and the messages of the\n"
                "loads with the reason a file was refused"}},
    {{'\0', "per-file", Value::none, nullptr}, applyMode<OutputMode::perFile>,
     {"--per-file", "CSV: one row per file as if loaded alone (its set name, its\n"
                    "message and the reason), then all files together"}},
    {{'j', "jobs", Value::required, "a number of threads"}, applyJobs,
     {"-j N, --jobs N", "read the files on N threads (default: every processor the\n"
                        "program may use); the output is the same for every N"}},
    {{'\0', "per-conduit", Value::none, nullptr}, applyMode<OutputMode::perConduit>,
     {"--per-conduit", "CSV: one row per conduit in file order: file, set name, kind,\n"
                       "index within its kind, measurements as scaled, circularized\n"
                       "diameter in m and in um"}},
    {{'\0', "classes", Value::optional, nullptr}, applyClasses,
     {"--classes[=WIDTH]", "CSV: the conduits in classes of circularized diameter WIDTH um\n"
                           "wide (10 by default): bounds in um, conduits, % of conduits,\n"
                           "% of Kh (of sum d^4) and its running sum; a last row counts the\n"
                           "values that are not finite or not positive"}},
    {{'\0', "plot", Value::required, "FILE"}, applyPlot,
     {"--plot FILE", "also draw the classes (of --classes, else 10 um) as a figure:\n"
                     "FILE ends in .png, .svg or .pdf; without an output option\n"
                     "above, nothing else is printed"}},
    {{}, nullptr, {nullptr, "\nHydraulic summaries, added to the page, --json and --per-file:"}},
    {{'\0', "hydraulics", Value::none, nullptr}, applyHydraulics,
     {"--hydraulics", "Dh = sum d^5 / sum d^4 (m), the hydraulically weighted\n"
                      "diameter, and Kh = pi rho sum d^4 / (128 eta), the theoretical\n"
                      "conductivity (kg m MPa-1 s-1), over every circularized value d\n"
                      "as the page's statistics take them; NA (null) when no value is\n"
                      "finite and positive"}},
    {{'\0', "area", Value::required, "AREA"}, applyArea,
     {"--area AREA", "the measured image area with its unit (1.5mm2, 1500000um2;\n"
                     "um2, mm2, cm2 or m2): adds the conduit density (mm-2) and\n"
                     "Ks = Kh / AREA (kg m-1 MPa-1 s-1)"}},
    {{'\0', "viscosity", Value::required, "ETA"}, applyViscosity,
     {"--viscosity ETA", "the fluid's viscosity in Pa s (water at 20 C: 1.002e-3)"}},
    {{'\0', "density", Value::required, "RHO"}, applyDensity,
     {"--density RHO", "the fluid's density in kg m-3 (water at 20 C: 998.2)\n"
                       "Each of --area, --viscosity, --density implies --hydraulics."}},
};

// The outputs that show the hydraulic summaries; --plot alone prints nothing.
bool showsHydraulics(const ReportRequest& request) {
    // With no output option, the page shows the summaries unless --plot asks for the figure alone.
    // For example, --hydraulics --plot f.png is refused.
    if (!request.modeChosen) return request.plotPath.empty();
    // Of the chosen modes, only --json and --per-file carry the summaries; --layout, --clip,
    // --per-conduit and --classes do not.
    return request.mode == OutputMode::json || request.mode == OutputMode::perFile;
}

}  // namespace

ReportRequest parseReportCommandLine(int argc, char** argv) {
    ReportRequest request;
    // Each option's apply function writes into request as it is met, and the first problem found
    // becomes line.error.
    cli::CommandLine line = cli::parseCommandLine(REPORT_OPTIONS, request, argc, argv);
    request.help = line.help;
    request.version = line.version;
    request.files = std::move(line.operands);
    request.error = std::move(line.error);
    // --help and --version need no files. Otherwise a run without operands is a usage error.
    if (request.error.empty() && !request.help && !request.version && request.files.empty()) request.error = "no data file given";
    // This is checked only when no earlier error was found, so a bad option value is reported
    // before this combination.
    if (request.error.empty() && request.hydraulics && !showsHydraulics(request)) {
        request.error = "--hydraulics, --area, --viscosity and --density add to the page, --json or --per-file";
    }
    return request;
}

// Help is printed from the same table that parses the options, so the two always list the same
// options.
void printReportOptions(std::FILE* out) { cli::printOptionHelp(out, REPORT_OPTIONS, "every later argument is a file"); }
