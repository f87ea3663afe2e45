// quorvalen-measure: segmented micrographs into measurement data files of circles. Each
// lumen of the image gets the diameter of the circle with its exact laminar-flow
// conductance, found by solving the flow through its own outline, so irregular and
// flattened lumina are circularized as exactly as the three ideal shapes are.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/options.h"
#include "core/analysis_state.h"
#include "core/circularize.h"
#include "core/data_file.h"
#include "core/file_refusal.h"
#include "core/regular_file.h"
#include "files/safe_write.h"
#include "lumen/lumen_flow.h"
#include "lumen/lumina.h"
#include "lumen/segmented_image.h"
#include "tools/data_file_parts.h"
#include "tools/measure_overlay.h"

namespace {

namespace fs = std::filesystem;

using cli::quotedProblem;

// runMeasure returns only these two; the status for a usage error, help or version comes from
// cli::answerBeforeWork in main.
constexpr int EXIT_MEASURED = 0;
constexpr int EXIT_NOT_MEASURED = 1;

// MEASURE_PROGRAM goes to cli::answerBeforeWork, and PROGRAM_PREFIX starts every line this program
// writes to stderr, so each message can be traced to it.
constexpr char MEASURE_PROGRAM[] = "quorvalen-measure";
constexpr const char PROGRAM_PREFIX[] = "quorvalen-measure: ";

// Below this many pixels across (the fitted ellipse's minor axis) the pixel grid itself is
// coarse: a 4 x 4 px square comes out about 5 % wide. Such lumina are marked, not dropped.
constexpr double COARSE_PIXELS = 10.0;

// printHelp prints USAGE first, then the option help generated from MEASURE_OPTIONS, then
// USAGE_END.
const char USAGE[] =
    "Usage: quorvalen-measure [OPTION]... IMAGE...\n"
    "Measures the lumina of segmented images (PNG or TIFF masks, or label images) and\n"
    "writes measurement data files of circles: for each lumen the diameter of the circle\n"
    "with the same laminar-flow conductance, found by solving the flow through its outline.\n"
    "\n";

const char USAGE_END[] =
    "\n"
    "A mask's lumina are its non-zero pixels joined by their sides (a diagonal touch is no\n"
    "flow path). An image of up to 1000 counted lumina becomes NAME.dat; a larger one\n"
    "NAME-1.dat, NAME-2.dat ... of 1000 circles each, numbered with equal width (NAME-01.dat\n"
    "when there are ten or more) so that NAME-*.dat lists them in order. The paths of the\n"
    "files written are printed, one per line.\n"
    "\n"
    "Exit status: 0 when every image was measured and written, 1 when an image could not\n"
    "be measured or its files not written (one line says why; nothing is written for it),\n"
    "2 on a usage error.\n";

// The option handlers fill this through parseCommandLine, and the run then only reads it; a
// non-empty error stops everything before any image is opened.
struct MeasureRequest {
    // Stays unknown unless --pixel-size is given; pixelSizeProblem then takes the size the image
    // file itself declares.
    PixelSize pixelSize;  // unknown: from each image
    PixelReading reading = PixelReading::mask;
    bool invert = false;
    bool keepEdge = false;
    // Both area thresholds apply together in exclusion, and a lumen below either is left out; at 0
    // they let every lumen through.
    double minAreaSquareMicrometres = 0.0;
    double minAreaPixels = 0.0;
    std::string name;
    std::string output;
    bool force = false;
    std::string perLumen;
    std::string overlay;
    // parseCommandLine replaces 0 with the hardware thread count, or 1 when that count is reported
    // as 0.
    unsigned jobs = 0;  // 0: every core
    bool help = false;
    bool version = false;
    std::vector<std::string> images;
    std::string error;
};

// ---------------------------------------------------------------- options

struct UnitFactor {
    // The exact, case-sensitive text that must follow the number.
    std::string_view suffix;
    // Micrometres per unit; 0 marks a pixel count, which parseQuantity returns unscaled.
    double micrometres;
};

// Every length becomes micrometres: 500nm gives 0.5, and 2mm gives 2000.
constexpr UnitFactor LENGTH_SUFFIXES[] = {
    {"nm", 0.001}, {"um", 1.0}, {"\xC2\xB5m", 1.0}, {"\xCE\xBCm", 1.0}, {"mm", 1000.0}, {"m", 1.0e6},
};

// Areas in square micrometres; "px" has factor 0, so --min-area 12px sets a pixel threshold
// instead.
constexpr UnitFactor AREA_SUFFIXES[] = {
    {"um2", 1.0}, {"\xC2\xB5m2", 1.0}, {"\xC2\xB5m\xC2\xB2", 1.0}, {"mm2", 1.0e6}, {"px", 0.0},
};

// A positive finite number followed by one of the suffixes; the number times the factor,
// or a problem. factor 0 means pixels (returned in pixels).
template <std::size_t N>
std::string parseQuantity(std::string_view text, const UnitFactor (&units)[N], const char* what, const char* example, double& value,
                          bool& pixels) {
    // Takes the longest prefix made of characters that can appear in a decimal number, and strtod
    // must then consume all of it. For "1e3nm" this gives "1e3" (1000) times 0.001, which is 1 µm;
    // "1.2.3um" is refused rather than read as 1.2.
    std::size_t digits = 0;
    while (digits < text.size() && (std::isdigit(static_cast<unsigned char>(text[digits])) || text[digits] == '.' || text[digits] == '-' ||
                                     text[digits] == '+' || text[digits] == 'e' || text[digits] == 'E')) {
        ++digits;
    }
    // "1e" would swallow the e of no unit; back off an exponent letter with nothing after.
    while (digits > 0 && (text[digits - 1] == 'e' || text[digits - 1] == 'E')) --digits;
    const std::string number(text.substr(0, digits));
    const std::string_view suffix = text.substr(digits);
    char* end = nullptr;
    // An empty number becomes NaN, so one test rejects an empty number, a number strtod reads only
    // in part, and infinities.
    const double parsed = number.empty() ? NAN : std::strtod(number.c_str(), &end);
    if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(parsed)) {
        return quotedProblem(std::string(what) + " ", text, std::string(" is not a number with a unit (e.g. ") + example + ")");
    }
    // The negated comparison also refuses zero and negative values such as "-1um".
    if (!(parsed > 0.0)) return quotedProblem(std::string(what) + " ", text, " must be greater than 0");
    // The rest of the text must equal a suffix whole: "0.5 um" keeps the space in its suffix and
    // is refused as an unknown unit.
    for (const UnitFactor& unit : units) {
        if (unit.suffix == suffix) {
            // value and pixels are written only on success; on every failure they keep what the
            // caller passed in.
            pixels = unit.micrometres == 0.0;
            value = pixels ? parsed : parsed * unit.micrometres;
            return {};
        }
    }
    return quotedProblem(std::string(what) + " ", text, std::string(suffix.empty() ? " has no unit" : " has an unknown unit") + " (e.g. " + example + ")");
}

// "0.5um" sets a square pixel of 0.5 µm, and "0.5um,0.6um" sets a width of 0.5 and a height of
// 0.6. With no comma the same text is parsed twice, and a trailing comma leaves an empty height
// that is refused as not a number.
std::string applyPixelSize(MeasureRequest& request, const char* text) {
    const std::string_view value(text);
    const auto comma = value.find(',');
    const std::string_view first = value.substr(0, comma);
    const std::string_view second = comma == std::string_view::npos ? first : value.substr(comma + 1);
    bool pixels = false;
    std::string problem = parseQuantity(first, LENGTH_SUFFIXES, "the pixel size", "0.5um", request.pixelSize.xMicrometres, pixels);
    // The height is parsed only when the width was accepted, so the first bad part is the one
    // reported.
    if (problem.empty()) problem = parseQuantity(second, LENGTH_SUFFIXES, "the pixel size", "0.5um", request.pixelSize.yMicrometres, pixels);
    return problem;
}

// Each --min-area sets only the threshold of its own kind, so "--min-area 20um2 --min-area 12px"
// keeps both in force.
std::string applyMinArea(MeasureRequest& request, const char* value) {
    double area = 0.0;
    bool pixels = false;
    std::string problem = parseQuantity(value, AREA_SUFFIXES, "the minimum area", "20um2 or 12px", area, pixels);
    (pixels ? request.minAreaPixels : request.minAreaSquareMicrometres) = area;
    return problem;
}

std::string applyLabels(MeasureRequest& request, const char*) {
    request.reading = PixelReading::labels;
    return {};
}

std::string applyInvert(MeasureRequest& request, const char*) {
    request.invert = true;
    return {};
}

std::string applyKeepEdge(MeasureRequest& request, const char*) {
    request.keepEdge = true;
    return {};
}

// The name is stored even when setNameProblem finds a fault with it, and the returned text becomes
// the command line's error, which stops the run.
std::string applyName(MeasureRequest& request, const char* value) {
    request.name = value;
    return setNameProblem(value);
}

// As with --name, the folder's problem is reported at parse time, before any image is measured.
std::string applyOutput(MeasureRequest& request, const char* value) {
    request.output = value;
    return outputFolderProblem(request.output);
}

std::string applyForce(MeasureRequest& request, const char*) {
    request.force = true;
    return {};
}

// An empty file name is refused here, not later when the table would be written.
std::string applyPerLumen(MeasureRequest& request, const char* value) {
    request.perLumen = value;
    return request.perLumen.empty() ? "--per-lumen needs a file name" : std::string();
}

std::string applyOverlay(MeasureRequest& request, const char* value) {
    request.overlay = value;
    return request.overlay.empty() ? "--overlay needs a file name" : std::string();
}

// The whole text must be a base-10 integer from 1 to 1024. errno catches a value that overflows
// long, so "4x", "0" and "99999999999999999999" are all refused.
std::string applyJobs(MeasureRequest& request, const char* value) {
    const std::string text(value);
    char* end = nullptr;
    errno = 0;
    const long jobs = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size() || errno != 0 || jobs < 1 || jobs > 1024) {
        return quotedProblem("the number of jobs ", value, " is not a whole number from 1 to 1024");
    }
    request.jobs = static_cast<unsigned>(jobs);
    return {};
}

using cli::Value;

// Each entry ties a long name and its value rule to the handler that receives the request and the
// value, plus its help lines. Only --jobs also has a short letter.
constexpr cli::Option<MeasureRequest> MEASURE_OPTIONS[] = {
    {{'\0', "pixel-size", Value::required, "SIZE"}, applyPixelSize,
     {"--pixel-size SIZE[,SIZE]", "the pixel's width (and height, when not square), e.g.\n"
                                  "0.5um or 0.5um,0.6um (nm, um, mm, m); by default from the\n"
                                  "TIFF's resolution tags or ImageJ's calibration. A unit is\n"
                                  "never guessed"}},
    {{'\0', "labels", Value::none, nullptr}, applyLabels,
     {"--labels", "the image holds labels (8, 16 or 32 bits): each non-zero value is\n"
                  "one lumen, and touching labels are separate lumina"}},
    {{'\0', "invert", Value::none, nullptr}, applyInvert, {"--invert", "the lumina are the zero pixels of the mask"}},
    {{'\0', "keep-edge", Value::none, nullptr}, applyKeepEdge,
     {"--keep-edge", "also count lumina that touch the image's border (cut by it)"}},
    {{'\0', "min-area", Value::required, "AREA"}, applyMinArea,
     {"--min-area AREA", "leave out lumina smaller than AREA, e.g. 20um2 or 12px"}},
    {{'\0', "name", Value::required, "NAME"}, applyName,
     {"--name NAME", "the set name and file name (NAME.dat); by default the image's file\n"
                     "name without its extension. One image at a time"}},
    {{'\0', "output", Value::required, "DIR"}, applyOutput,
     {"--output DIR", "the folder the files go to (by default the current one)"}},
    {{'\0', "force", Value::none, nullptr}, applyForce,
     {"--force", "replace files of those names; without it nothing is replaced"}},
    {{'\0', "per-lumen", Value::required, "FILE"}, applyPerLumen,
     {"--per-lumen FILE", "a CSV table of every lumen found, counted or not, with the usual\n"
                          "shortcuts (area circle, fitted ellipse) beside the exact value"}},
    {{'\0', "overlay", Value::required, "FILE"}, applyOverlay,
     {"--overlay FILE", "a PNG of the image with each lumen in the colour of its diameter\n"
                        "and the excluded ones outlined (one image at a time)"}},
    {{'j', "jobs", Value::required, "N"}, applyJobs,
     {"-j N, --jobs N", "solve on N threads (by default every core); the results are the\n"
                        "same for every N"}},
};

// Runs after every option and operand is known, because these rules involve more than one of them;
// the first rule that applies gives the error.
std::string missingProblem(const MeasureRequest& request) {
    if (request.images.empty()) return "no image given";
    if (request.images.size() > 1 && !request.name.empty()) return "--name names the files of one image: give one IMAGE";
    if (request.images.size() > 1 && !request.overlay.empty()) return "--overlay draws one image: give one IMAGE";
    if (request.invert && request.reading == PixelReading::labels) return "--invert is for masks: a label image's lumina are its non-zero labels";
    return {};
}

// On an option error, help or version it returns at once, skipping the cross-checks and the jobs
// default, since no work will follow.
MeasureRequest parseCommandLine(int argc, char** argv) {
    MeasureRequest request;
    const cli::CommandLine line = cli::parseCommandLine(MEASURE_OPTIONS, request, argc, argv);
    request.help = line.help;
    request.version = line.version;
    request.images.assign(line.operands.begin(), line.operands.end());
    request.error = line.error;
    if (!request.error.empty() || request.help || request.version) return request;
    request.error = missingProblem(request);
    // hardware_concurrency may report 0; the max keeps at least one thread.
    if (request.jobs == 0) request.jobs = std::max(1u, std::thread::hardware_concurrency());
    return request;
}

// ---------------------------------------------------------------- one image

void say(const std::string& image, const std::string& text) {
    // Prints lines such as "quorvalen-measure: a.tif: note: ...", naming the image so that
    // messages from several images can be told apart.
    std::fprintf(stderr, "%s%s: %s\n", PROGRAM_PREFIX, image.c_str(), text.c_str());
}

// The whole file, mapped into memory; an empty span with the problem when it cannot be.
struct MappedFile {
    // Views the mapping; it stays empty for an empty file and for every failure.
    std::span<const uint8_t> bytes;
    // base and size are kept only so that the destructor can unmap; base is null unless mmap
    // succeeded.
    void* base = nullptr;
    std::size_t size = 0;
    std::string problem;
    // Unmapping here means bytes must not be used after the MappedFile goes; measureImage reads
    // the image completely while its MappedFile is still alive.
    ~MappedFile() {
        if (base != nullptr) munmap(base, size);
    }
};

// mapFile indexes this with the integer value of OpenFailure, so the order of its seven entries
// must follow that enum's order.
constexpr RefusalReason OPEN_REASONS[] = {
    RefusalReason::openFailed, RefusalReason::missing,     RefusalReason::noPermission, RefusalReason::folder,
    RefusalReason::notRegularFile, RefusalReason::pathTooLong, RefusalReason::openFailed,
};

// The reason is formatted into a fixed 256-byte buffer and returned as a std::string.
std::string refusalWords(RefusalReason reason) {
    char text[256];
    formatRefusalReason(text, sizeof text, cannotOpenRefusal(reason));
    return text;
}

// The file is opened through openRegularFileForReading, whose failure code chooses the wording.
// Its size is found by seeking to the end. A size of 0, or a failed seek (-1), maps nothing and
// sets no problem, so the reader receives an empty span.
void mapFile(const std::string& path, MappedFile& mapped) {
    OpenFailure failure = OpenFailure::none;
    std::FILE* file = openRegularFileForReading(path.c_str(), &failure);
    if (file == nullptr) {
        mapped.problem = "cannot read it: " + refusalWords(OPEN_REASONS[static_cast<int>(failure)]);
        return;
    }
    const off_t size = lseek(fileno(file), 0, SEEK_END);
    if (size > 0) {
        mapped.size = static_cast<std::size_t>(size);
        mapped.base = mmap(nullptr, mapped.size, PROT_READ, MAP_PRIVATE, fileno(file), 0);
        if (mapped.base == MAP_FAILED) {
            mapped.base = nullptr;
            mapped.problem = "cannot read it: " + refusalWords(RefusalReason::unreadable);
        } else {
            mapped.bytes = {static_cast<const uint8_t*>(mapped.base), mapped.size};
        }
    }
    // Closing the stream does not undo the mapping: a POSIX mapping stays valid after its
    // descriptor is closed.
    std::fclose(file);
}

// One measured image: its lumina, each one's measure and why it is left out, if it is.
struct MeasuredImage {
    // The image's path as given on the command line; it is used in messages and in the table's
    // first column.
    std::string path;
    PixelSize pixel;
    LuminaImage lumina;
    // measures and verdicts are parallel to lumina.lumina: index l describes the same lumen in all
    // three.
    std::vector<LumenMeasure> measures;
    std::vector<OverlayLumen> verdicts;
    // The number of lumina with an empty exclusion, which are the ones written to the data files.
    std::size_t counted = 0;
};

std::string pixelSizeProblem(const MeasureRequest& request, const ImageReading& reading, MeasuredImage& image) {
    // A --pixel-size on the command line overrides the image's own calibration. Both axes must be
    // known and finite before any area can be computed.
    image.pixel = request.pixelSize.known() ? request.pixelSize : reading.pixelSize;
    if (image.pixel.known() && std::isfinite(image.pixel.xMicrometres) && std::isfinite(image.pixel.yMicrometres)) return {};
    return "the pixel size is unknown (no resolution tags or ImageJ calibration): give it with --pixel-size, e.g. "
           "--pixel-size 0.5um";
}

// Why a lumen is left out, or empty: cut by the border, or below the minimum area.
std::string exclusion(const MeasureRequest& request, const MeasuredImage& image, const Lumen& lumen) {
    // The border is tested first, so a lumen that is both cut by the border and small is reported
    // as "edge".
    if (lumen.touchesEdge && !request.keepEdge) return "edge";
    // Area is pixels × width × height: 40 px at 0.5 µm square gives 10 µm², which a --min-area
    // 20um2 leaves out, as would --min-area 41px.
    const double area = static_cast<double>(lumen.pixels) * image.pixel.xMicrometres * image.pixel.yMicrometres;
    if (static_cast<double>(lumen.pixels) < request.minAreaPixels || area < request.minAreaSquareMicrometres) return "min-area";
    return {};
}

// Called only when nothing was counted. It either says that no lumen was found, or gives the count
// for each reason; the edge and area counts are always shown, and the unsolved count only when it
// is non-zero.
std::string noLumenProblem(const MeasureRequest& request, const MeasuredImage& image) {
    if (image.lumina.lumina.empty()) {
        return request.reading == PixelReading::labels ? "no lumen: every label is 0"
                                                      : "no lumen: every pixel is wall (--invert if the lumina are the dark pixels)";
    }
    std::size_t edge = 0, small = 0, unsolved = 0;
    for (std::size_t l = 0; l < image.verdicts.size(); ++l) {
        edge += image.verdicts[l].excluded == "edge";
        small += image.verdicts[l].excluded == "min-area";
        unsolved += image.verdicts[l].excluded == "unsolved";
    }
    return "no lumen to measure: " + std::to_string(edge) + " touch the image's border (--keep-edge counts them), " +
           std::to_string(small) + " are below the minimum area" + (unsolved ? ", " + std::to_string(unsolved) + " could not be solved" : "");
}

// Reads, finds the lumina, measures them; the problem, empty when something was measured.
std::string measureImage(const MeasureRequest& request, MeasuredImage& image) {
    // The order is: map the file, feed the reader into the collector, settle the pixel size,
    // assemble the lumina, decide which to solve, solve, then mark failures and count. Any problem
    // returns early, and nothing is written for that image.
    MappedFile mapped;
    mapFile(image.path, mapped);
    if (!mapped.problem.empty()) return mapped.problem;
    LuminaCollector collector(request.reading, request.invert);
    const ImageReading reading = readSegmentedImage(mapped.bytes, request.reading, collector);
    if (!reading.problem.empty()) return reading.problem;
    for (const std::string& note : reading.notes) say(image.path, "note: " + note);
    // The pixel size is checked before collector.finish, so an uncalibrated image is refused
    // before its lumina are assembled.
    if (std::string problem = pixelSizeProblem(request, reading, image); !problem.empty()) return problem;
    image.lumina = collector.finish();
    // Computed in double, so width × height cannot overflow an integer type on a large image.
    const double pixels = static_cast<double>(image.lumina.width) * image.lumina.height;
    // Only a mask can be inverted. With a 1000 × 1000 mask, 600000 lumen pixels gives this
    // warning, but measuring still goes on.
    if (request.reading == PixelReading::mask && static_cast<double>(image.lumina.lumenPixels) > pixels / 2) {
        say(image.path, "warning: more than half of the pixels are lumen: is the mask inverted? (--invert)");
    }
    const std::size_t n = image.lumina.lumina.size();
    image.verdicts.resize(n);
    // A counted lumen is always solved, whatever its size; an excluded one is solved only when it
    // has at most DIRECT_SOLVE_PIXELS pixels.
    std::vector<bool> solve(n);
    for (std::size_t l = 0; l < n; ++l) {
        image.verdicts[l].excluded = exclusion(request, image, image.lumina.lumina[l]);
        // Left-out lumina are solved too, for the table, unless they are huge (a border
        // region that fills the image).
        solve[l] = image.verdicts[l].excluded.empty() || image.lumina.lumina[l].pixels <= DIRECT_SOLVE_PIXELS;
    }
    // Gives one measure per lumen, in the same order, solving the flagged lumina on request.jobs
    // threads.
    image.measures = measureLumina(image.lumina, image.pixel, solve, request.jobs);
    for (std::size_t l = 0; l < n; ++l) {
        // A counted lumen whose diameter comes out non-finite becomes "unsolved". It then drops
        // out of the data files, while its row still appears in the table.
        if (image.verdicts[l].excluded.empty() && !std::isfinite(image.measures[l].circularizedMicrometres)) image.verdicts[l].excluded = "unsolved";
        image.counted += image.verdicts[l].excluded.empty();
    }
    // Reached only on success; when nothing is counted, noLumenProblem already reports the border
    // count.
    if (image.counted == 0) return noLumenProblem(request, image);
    std::size_t edge = 0;
    for (const OverlayLumen& verdict : image.verdicts) edge += verdict.excluded == "edge";
    if (edge > 0) say(image.path, "note: " + std::to_string(edge) + " lumina touch the image's border and are not counted (--keep-edge counts them)");
    return {};
}

// ---------------------------------------------------------------- writing

// One data file of circles: the set name, the scale factor that makes metres of
// micrometres, the diameters, no ellipses, no rectangles. Each diameter is written with
// the digits that give back its 32-bit value, as the reader stores it.
std::string circleFileText(const std::string& name, const std::vector<float>& diameters, std::size_t from, std::size_t count) {
    std::vector<std::string> numbers;
    numbers.reserve(count);
    char number[32];
    for (std::size_t i = from; i < from + count; ++i) {
        std::snprintf(number, sizeof number, "%.9g", static_cast<double>(diameters[i]));
        numbers.emplace_back(number);
    }
    // The views point into numbers, which outlives the dataFileText call that reads them.
    const std::vector<std::string_view> circles(numbers.begin(), numbers.end());
    // Diameters are in micrometres, and 0.000001 turns them into metres: 12.5 µm becomes 0.0000125
    // m.
    return dataFileText({.setName = name, .scaleFactor = "0.000001", .circles = circles, .ellipses = {}, .rectangles = {}});
}

// The problem of a failed write in one line, empty when everything was written.
std::string writeProblem(const WriteOutcome& outcome) {
    // A WriteOutcome that tests true means the write succeeded; otherwise its path and failure
    // text form the message.
    return outcome ? std::string() : "cannot write " + outcome.path + ": " + writeFailureText(outcome);
}

// Every file of the image, or none; the paths written are added to written.
std::string writeCircleFiles(const MeasureRequest& request, const MeasuredImage& image, std::set<fs::path>& written) {
    // Only counted lumina are written, in lumen order, narrowed to float as the data file holds
    // them.
    std::vector<float> diameters;
    for (std::size_t l = 0; l < image.verdicts.size(); ++l) {
        if (image.verdicts[l].excluded.empty()) diameters.push_back(static_cast<float>(image.measures[l].circularizedMicrometres));
    }
    // By default the file stem is used: "data/slice3.tif" gives "slice3". That name is checked
    // here, because --name was the only name checked while parsing.
    const std::string name = request.name.empty() ? fs::path(image.path).stem().string() : request.name;
    if (std::string problem = setNameProblem(name); !problem.empty()) return problem + " (--name gives another)";
    const std::size_t perFile = MAX_SHAPES_PER_KIND;
    // Ceiling division: with parts of 1000, 2500 diameters give (2500 + 999) / 1000 = 3 parts, of
    // 1000, 1000 and 500. counted > 0 ensures at least one part.
    const std::vector<fs::path> paths = dataFilePartPaths(request.output, name, (diameters.size() + perFile - 1) / perFile);
    std::error_code error;
    for (const fs::path& path : paths) {
        // Two images that map to the same path are refused even with --force, so a later image
        // cannot overwrite files written earlier in the same run.
        if (written.count(path) != 0) return path.string() + " was written for an earlier image of this run: give the images different names";
        // symlink_status makes a dangling link count as an existing file; the error_code overloads
        // report failures without throwing.
        if (!request.force && fs::exists(fs::symlink_status(path, error))) return path.string() + " exists: --force replaces it";
    }
    // Every part is written whole before the first is put in place: all of them or none.
    std::vector<std::string> texts;
    std::vector<FileToWrite> files;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        // Each part starts at k × perFile, and the last one takes only what is left:
        // diameters.size() − from.
        const std::size_t from = k * perFile;
        texts.push_back(circleFileText(name, diameters, from, std::min(perFile, diameters.size() - from)));
    }
    // Pairs each path with its finished text; texts is complete before any pair is made.
    for (std::size_t k = 0; k < paths.size(); ++k) files.push_back({paths[k].string(), texts[k]});
    // createOnly unless --force, so a file that appears after the earlier existence check is still
    // not replaced.
    if (std::string problem = writeProblem(writeFilesWhole(files, request.force ? WriteMode::replace : WriteMode::createOnly));
        !problem.empty()) {
        return problem;
    }
    // Paths are recorded and printed only after every part was written, so stdout lists only files
    // that exist.
    for (const fs::path& path : paths) {
        written.insert(path);
        std::printf("%s\n", path.c_str());
    }
    return {};
}

// ---------------------------------------------------------------- the per-lumen table

constexpr const char* TABLE_COLUMNS[] = {
    "image",  "label",    "xMicrometres", "yMicrometres", "pixels", "areaSquareMicrometres", "touchesEdge",
    "coarse", "excluded", "equivalentCircleMicrometres", "ellipseMajorMicrometres", "ellipseMinorMicrometres",
    "ellipseCircularizedMicrometres", "circularizedMicrometres",
};

// Quotes a field only when it holds a comma, a quote, CR or LF, and doubles inner quotes: a"b,c
// becomes "a""b,c".
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Six significant digits are enough for a table; non-finite values print as NA, which covers
// lumina that could not be solved.
std::string number(double value) {
    if (!std::isfinite(value)) return "NA";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// The usual shortcut: the fitted ellipse circularized by the program's own ellipse formula.
double ellipseCircularized(const LumenMeasure& m) {
    // ellipseFourthPower returns a fourth power, so two square roots give the diameter. The inputs
    // are narrowed to float first, as for the program's own ellipses.
    const double fourth = ellipseFourthPower(static_cast<float>(m.ellipseMajorMicrometres), static_cast<float>(m.ellipseMinorMicrometres));
    return std::sqrt(std::sqrt(fourth));
}

// Adds one row for every lumen found, counted or not, so the fields must stay in the order and
// number (14) of TABLE_COLUMNS. The coarse column is true when the ellipse's minor axis is below
// COARSE_PIXELS.
void appendTableRows(const MeasuredImage& image, std::string& table) {
    for (std::size_t l = 0; l < image.measures.size(); ++l) {
        const LumenMeasure& m = image.measures[l];
        const Lumen& lumen = image.lumina.lumina[l];
        const std::string fields[] = {
            csvField(image.path), std::to_string(lumen.label), number(m.xMicrometres), number(m.yMicrometres),
            std::to_string(lumen.pixels), number(m.areaSquareMicrometres), lumen.touchesEdge ? "true" : "false",
            m.ellipseMinorPixels < COARSE_PIXELS ? "true" : "false", image.verdicts[l].excluded,
            number(m.equivalentCircleMicrometres), number(m.ellipseMajorMicrometres), number(m.ellipseMinorMicrometres),
            number(ellipseCircularized(m)), number(m.circularizedMicrometres),
        };
        // A comma goes before every field except the first, so no row ends with a comma.
        for (std::size_t f = 0; f < std::size(fields); ++f) table.append(f == 0 ? "" : ",").append(fields[f]);
        table += "\n";
    }
}

std::string tableHeader() {
    std::string header;
    // Built in the same way as the rows, so the header has exactly one name per field.
    for (const char* column : TABLE_COLUMNS) header.append(header.empty() ? "" : ",").append(column);
    return header + "\n";
}

// ---------------------------------------------------------------- the run

// The extra outputs must not replace a file unless asked to: checked before any work.
bool extraOutputsFree(const MeasureRequest& request) {
    // Runs before any image is read, so a refusal costs no work. --per-lumen is checked before
    // --overlay, and only the first existing file is reported.
    std::error_code error;
    for (const std::string* path : {&request.perLumen, &request.overlay}) {
        if (!path->empty() && !request.force && fs::exists(fs::symlink_status(*path, error))) {
            std::fprintf(stderr, "%s%s exists: --force replaces it\n", PROGRAM_PREFIX, path->c_str());
            return false;
        }
    }
    return true;
}

// Images are handled one at a time. If an image fails to measure or write, it gets no table rows
// and no overlay, and the run goes on to the next image. The table is written once, at the end,
// and only when at least one image succeeded.
int runMeasure(const MeasureRequest& request) {
    if (!extraOutputsFree(request)) return EXIT_NOT_MEASURED;
    bool failed = false;
    std::string table = tableHeader();
    std::set<fs::path> written;
    std::size_t measured = 0;
    for (const std::string& path : request.images) {
        MeasuredImage image;
        image.path = path;
        std::string problem = measureImage(request, image);
        if (problem.empty()) problem = writeCircleFiles(request, image, written);
        if (!problem.empty()) {
            say(path, problem);
            failed = true;
            continue;
        }
        ++measured;
        appendTableRows(image, table);
        // missingProblem allows --overlay with only one image, so the overlay is drawn at most
        // once. Failing to draw it does not remove the data files already written.
        if (!request.overlay.empty()) {
            if (std::string drawn = drawOverlay(request.overlay, image.lumina, image.measures, image.verdicts, image.pixel); !drawn.empty()) {
                std::fprintf(stderr, "%scannot write %s: %s\n", PROGRAM_PREFIX, request.overlay.c_str(), drawn.c_str());
                failed = true;
            }
        }
    }
    // The table is not written when no image succeeded, so it never holds just a header.
    if (!request.perLumen.empty() && measured > 0) {
        if (std::string problem = writeProblem(writeFileWhole(request.perLumen, table)); !problem.empty()) {
            std::fprintf(stderr, "%s%s\n", PROGRAM_PREFIX, problem.c_str());
            failed = true;
        }
    }
    // A failed flush may have lost printed paths, so it counts as a failure even after every file
    // was written.
    if (std::fflush(stdout) != 0) failed = true;
    return failed ? EXIT_NOT_MEASURED : EXIT_MEASURED;
}

void printHelp(std::FILE* out) {
    std::fputs(USAGE, out);
    cli::printOptionHelp(out, MEASURE_OPTIONS, "the images follow");
    std::fputs(USAGE_END, out);
}

}  // namespace

// When answerBeforeWork has handled the request (an error, help or version), its status is
// returned and no image is read.
int main(int argc, char** argv) {
    const MeasureRequest request = parseCommandLine(argc, argv);
    const auto answered = cli::answerBeforeWork(MEASURE_PROGRAM, request.error, request.help, request.version, printHelp);
    return answered ? *answered : runMeasure(request);
}
