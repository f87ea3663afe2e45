// The measurement data file reader. The file holds one item per line: the set name, the
// scale factor, then for circles, ellipses and rectangles a count followed by that many
// diameters, axis pairs or side pairs. Line ends and blanks are interchangeable, so the
// line of a failure is worked out from the counts read so far, not from the line ends met.
// A refused file is described by a FileRefusal; the words are built from it elsewhere.
#include "core/data_file.h"

#include <cstdio>
#include <cstring>

#include "core/data_scanner.h"
#include "core/regular_file.h"

const char FILE_FORMAT_TEXT[] =
    "Set_name\n"
    "Scale_factor\n"
    "Circular count\n"
    "Diameter\n"
    "    ---    \n"
    "Elliptical count\n"
    "Major_axis Minor_axis\n"
    "    ---        ---\n"
    "Rectangular count\n"
    "Radial_side Tangential_side\n"
    "    ---        ---\n";

namespace {

// Room for either message with the longest path dataFilePath can hold, and for the reason
// under it: at most about 250 characters, the longest words with a word quoted from the
// file whose every byte is escaped.
constexpr int MESSAGE_CAPACITY = DATA_FILE_PATH_CAPACITY + 64 + REFUSAL_REASON_CAPACITY;

// Line of the scale factor and of the circular count in the one-item-per-line layout.
constexpr int SCALE_FACTOR_LINE = 2;
constexpr int CIRCULAR_COUNT_LINE = 3;

// The reason for each way a scan can fail, indexed by ScanStatus (ok refuses nothing).
constexpr RefusalReason COUNT_REFUSALS[] = {RefusalReason::none, RefusalReason::countMissing,
                                            RefusalReason::notACount, RefusalReason::countOutOfRange};
constexpr RefusalReason VALUE_REFUSALS[] = {RefusalReason::none, RefusalReason::valuesMissing,
                                            RefusalReason::notANumber, RefusalReason::notANumber};

// Where the reader stands, and what it hands up: the refusal at the first problem and
// how much of the set name it wrote.
struct Reading {
    DataScanner& scanner;
    AnalysisState& state;
    FileRead read;
};

// Fills the refusal for an item at line that the scan could not take. Unless the file
// ended, the word the scan stopped in is kept for the reason to quote.
bool refuse(Reading& reading, RefusalReason reason, ScanStatus status, int line, DataItem item) {
    FileRefusal& refusal = reading.read.refusal;
    refusal.kind = FileErrorKind::badData;
    refusal.reason = reason;
    refusal.line = line;
    refusal.item = item;
    if (status != ScanStatus::endOfFile) {
        const std::size_t length = takeWordAround(reading.scanner, refusal.found, FOUND_TEXT_CAPACITY);
        refusal.foundLength = length < FOUND_TEXT_CAPACITY ? length : FOUND_TEXT_CAPACITY;
        refusal.foundCut = length > FOUND_TEXT_CAPACITY;
    }
    return false;
}

// A value that cannot be read leaves its entry as it was, as "%f" does.
ScanStatus readValue(DataScanner& scanner, float& value) {
    const ValueScan scan = scanValue(scanner);
    if (scan.status == ScanStatus::ok) value = scan.value;
    return scan.status;
}

// A count is stored only when it is within the arrays, so the per-file counts never
// leave 0 ... MAX_SHAPES_PER_KIND, even in the remnants of a refused file.
bool readCount(Reading& reading, int32_t& count, int line, DataItem item) {
    const CountScan scan = scanCount(reading.scanner, MAX_SHAPES_PER_KIND);
    if (scan.status == ScanStatus::ok) {
        count = scan.count;
        return true;
    }
    return refuse(reading, COUNT_REFUSALS[static_cast<int>(scan.status)], scan.status, line, item);
}

// Value number `index` (from 0) of a section of `count` shapes: on failure the refusal
// also says how many of the section's values were read before it.
bool readSectionValue(Reading& reading, float& value, int line, DataItem item, int32_t index, int32_t count) {
    const ScanStatus status = readValue(reading.scanner, value);
    if (status == ScanStatus::ok) return true;
    reading.read.refusal.valuesFound = index;
    reading.read.refusal.shapesPromised = count;
    return refuse(reading, VALUE_REFUSALS[static_cast<int>(status)], status, line, item);
}

void clearEntries(float* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) values[i] = 0.0f;
}

// The factor is stored before it is judged, on its 32-bit value: 1.00000005 rounds to
// exactly 1.0 and passes.
bool readScaleFactor(Reading& reading) {
    const ScanStatus status = readValue(reading.scanner, reading.state.scaleFactor);
    if (status == ScanStatus::endOfFile) {
        return refuse(reading, RefusalReason::setNameOnly, status, SCALE_FACTOR_LINE, DataItem::scaleFactor);
    }
    if (status != ScanStatus::ok) {
        return refuse(reading, RefusalReason::notANumber, status, SCALE_FACTOR_LINE, DataItem::scaleFactor);
    }
    if (reading.state.scaleFactor > 1.0f) {
        return refuse(reading, RefusalReason::scaleFactorAboveOne, status, SCALE_FACTOR_LINE, DataItem::scaleFactor);
    }
    return true;
}

// Each section below returns true when it was read whole. firstLine is the line of the
// section's count.

bool readCircles(Reading& reading, int firstLine) {
    AnalysisState& state = reading.state;
    if (!readCount(reading, state.fileCircles, firstLine, DataItem::circles)) return false;
    clearEntries(state.circleDiameter, state.fileCircles);
    for (int32_t j = 0; j < state.fileCircles; ++j) {
        if (!readSectionValue(reading, state.circleDiameter[j], firstLine + 1 + j, DataItem::circles, j,
                              state.fileCircles))
            return false;
    }
    return true;
}

// Pair j of a section of `count` pairs, on the line that follows the count by j + 1.
bool readPair(Reading& reading, float& first, float& second, int firstLine, DataItem item, int32_t j,
              int32_t count) {
    const int line = firstLine + 1 + j;
    return readSectionValue(reading, first, line, item, 2 * j, count) &&
           readSectionValue(reading, second, line, item, 2 * j + 1, count);
}

bool readEllipses(Reading& reading, int firstLine) {
    AnalysisState& state = reading.state;
    if (!readCount(reading, state.fileEllipses, firstLine, DataItem::ellipses)) return false;
    clearEntries(state.ellipseMajor, state.fileEllipses);
    clearEntries(state.ellipseMinor, state.fileEllipses);
    for (int32_t j = 0; j < state.fileEllipses; ++j) {
        float& major = state.ellipseMajor[j];
        float& minor = state.ellipseMinor[j];
        if (!readPair(reading, major, minor, firstLine, DataItem::ellipses, j, state.fileEllipses)) return false;
        // The larger axis is always the major one; equal axes stay as they are.
        if (minor > major) {
            const float larger = minor;
            minor = major;
            major = larger;
        }
    }
    return true;
}

bool readRectangles(Reading& reading, int firstLine) {
    AnalysisState& state = reading.state;
    if (!readCount(reading, state.fileRects, firstLine, DataItem::rectangles)) return false;
    clearEntries(state.rectRadial, state.fileRects);
    clearEntries(state.rectTangential, state.fileRects);
    // The sides keep the file's order: the radial side plays its own part in the series.
    for (int32_t j = 0; j < state.fileRects; ++j) {
        if (!readPair(reading, state.rectRadial[j], state.rectTangential[j], firstLine, DataItem::rectangles, j,
                      state.fileRects))
            return false;
    }
    return true;
}

// Reads every item in file order; the refusal's kind stays none when all were read.
void readItems(Reading& reading) {
    AnalysisState& state = reading.state;
    const std::size_t lineLength = readFirstLine(reading.scanner, state.setName, SET_NAME_CAPACITY);
    if (lineLength == 0) {
        refuse(reading, RefusalReason::emptyFile, ScanStatus::endOfFile, 1, DataItem::setName);
        return;
    }
    // The line's first SET_NAME_CAPACITY - 1 characters and a terminator.
    const std::size_t kept = lineLength < SET_NAME_CAPACITY ? lineLength : SET_NAME_CAPACITY - 1;
    reading.read.setNameBytes = static_cast<int32_t>(kept + 1);
    if (!readScaleFactor(reading) || !readCircles(reading, CIRCULAR_COUNT_LINE)) return;
    const int ellipticalCountLine = CIRCULAR_COUNT_LINE + 1 + state.fileCircles;
    if (!readEllipses(reading, ellipticalCountLine)) return;
    readRectangles(reading, ellipticalCountLine + 1 + state.fileEllipses);
}

// The path as far as its terminator, never past the buffer.
int pathLength(const AnalysisState& state) {
    const void* nul = std::memchr(state.dataFilePath, '\0', DATA_FILE_PATH_CAPACITY);
    return nul ? static_cast<int>(static_cast<const char*>(nul) - state.dataFilePath)
               : DATA_FILE_PATH_CAPACITY;
}

// What each way of failing to open a file means for the refusal (indexed by OpenFailure).
constexpr RefusalReason OPEN_REFUSALS[] = {
    RefusalReason::openFailed,  RefusalReason::missing,        RefusalReason::noPermission, RefusalReason::folder,
    RefusalReason::notRegularFile, RefusalReason::pathTooLong, RefusalReason::openFailed,
};

// Opens the file named by dataFilePath for binary reading (line ends are folded by the
// scanner), or returns null and says why. A path without its terminator is never handed
// to the system, and neither a FIFO nor a device is read as a data file.
std::FILE* openDataFile(const AnalysisState& state, RefusalReason& reason) {
    if (pathLength(state) >= DATA_FILE_PATH_CAPACITY) {
        reason = RefusalReason::pathTooLong;
        return nullptr;
    }
    OpenFailure failure = OpenFailure::none;
    std::FILE* file = openRegularFileForReading(state.dataFilePath, &failure);
    reason = OPEN_REFUSALS[static_cast<int>(failure)];
    // The scanner buffers on its own; unbuffered stdio reads straight into its buffer.
    if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

bool aboveOne(const float* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (!(values[i] > 1.0f)) return false;
    }
    return true;
}

// A refusal at a section's count: the count was not stored.
bool countRefused(RefusalReason reason) {
    return reason == RefusalReason::countMissing || reason == RefusalReason::notACount ||
           reason == RefusalReason::countOutOfRange;
}

// The three sections in reading order: the count, then the arrays it covers.
struct Section {
    DataItem item;
    int32_t AnalysisState::*count;
    float (AnalysisState::*arrays[2])[MAX_SHAPES_PER_KIND];
};
constexpr Section SECTIONS[] = {
    {DataItem::circles, &AnalysisState::fileCircles, {&AnalysisState::circleDiameter, nullptr}},
    {DataItem::ellipses, &AnalysisState::fileEllipses, {&AnalysisState::ellipseMajor, &AnalysisState::ellipseMinor}},
    {DataItem::rectangles, &AnalysisState::fileRects, {&AnalysisState::rectRadial, &AnalysisState::rectTangential}},
};
constexpr int SECTION_COUNT = 3;

// How many sections had their count stored (and their arrays cleared over it).
int sectionsStored(const FileRefusal& refusal) {
    if (refusal.kind == FileErrorKind::none) return SECTION_COUNT;
    if (refusal.kind == FileErrorKind::cannotOpen) return 0;
    for (int i = 0; i < SECTION_COUNT; ++i) {
        if (SECTIONS[i].item == refusal.item) return countRefused(refusal.reason) ? i : i + 1;
    }
    return 0;  // refused at the set name or the scale factor
}

// The factor is stored when it was read as a number, even when it is then refused.
bool scaleFactorStored(const FileRefusal& refusal) {
    if (refusal.kind == FileErrorKind::none) return true;
    if (refusal.kind == FileErrorKind::cannotOpen || refusal.item == DataItem::setName) return false;
    return refusal.item != DataItem::scaleFactor || refusal.reason == RefusalReason::scaleFactorAboveOne;
}

}  // namespace

namespace {

// Reads an open stream as the content of the file named by dataFilePath, and closes it.
FileRead scanOpenStream(AnalysisState& state, std::FILE* file) {
    // One file's scanner lives only for this read; 64 KiB of stack, no heap.
    DataScanner scanner;
    startScanner(scanner, file);
    Reading reading{scanner, state, FileRead{}};
    // A file that opens but cannot be read is one that cannot be opened for reading,
    // like a missing one.
    if (scanner.readFailed) {
        reading.read.refusal = cannotOpenRefusal(RefusalReason::unreadable);
    } else {
        readItems(reading);
    }
    std::fclose(file);
    return reading.read;
}

}  // namespace

FileRead scanDataFile(AnalysisState& state) {
    RefusalReason openReason = RefusalReason::none;
    std::FILE* file = openDataFile(state, openReason);
    if (file == nullptr) return {cannotOpenRefusal(openReason), 0};
    return scanOpenStream(state, file);
}

FileRead scanDataText(AnalysisState& state, std::string_view text) {
    std::FILE* stream = openMemoryForReading(text.data(), text.size());
    if (stream == nullptr) return {cannotOpenRefusal(RefusalReason::unreadable), 0};
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return scanOpenStream(state, stream);
}

void copyReadFields(AnalysisState& to, const AnalysisState& from, const FileRead& read) {
    std::memcpy(to.setName, from.setName, static_cast<std::size_t>(read.setNameBytes));
    if (scaleFactorStored(read.refusal)) to.scaleFactor = from.scaleFactor;
    const int stored = sectionsStored(read.refusal);
    for (int i = 0; i < stored; ++i) {
        const Section& section = SECTIONS[i];
        const int32_t count = from.*section.count;
        to.*section.count = count;
        for (const auto array : section.arrays) {
            if (array != nullptr) std::memcpy(to.*array, from.*array, static_cast<std::size_t>(count) * sizeof(float));
        }
    }
}

void reportFileRefusal(AnalysisState& state, const FileRefusal& refusal, MessageOwner owner) {
    char text[MESSAGE_CAPACITY];
    const std::string_view path(state.dataFilePath, static_cast<std::size_t>(pathLength(state)));
    formatRefusalMessage(text, sizeof text, refusal, path, RefusalWords::withReason);
    showMessage(owner, text, nullptr, MessageIcon::error);
    state.dataValid = 0;
}

void reportFileError(AnalysisState& state, FileErrorKind kind, int line, MessageOwner owner) {
    FileRefusal refusal{};
    refusal.kind = kind;
    refusal.line = line;
    reportFileRefusal(state, refusal, owner);
}

FileRefusal readDataFileWithReason(AnalysisState& state, MessageOwner owner) {
    const FileRefusal refusal = scanDataFile(state).refusal;
    if (refusal.kind != FileErrorKind::none) reportFileRefusal(state, refusal, owner);
    return refusal;
}

bool readDataFile(AnalysisState& state, MessageOwner owner) {
    return readDataFileWithReason(state, owner).kind == FileErrorKind::none;
}

bool looksUnscaled(const AnalysisState& state) {
    const int32_t values = state.fileCircles + 2 * (state.fileEllipses + state.fileRects);
    return state.scaleFactor == 1.0f && values > 0 && aboveOne(state.circleDiameter, state.fileCircles) &&
           aboveOne(state.ellipseMajor, state.fileEllipses) && aboveOne(state.ellipseMinor, state.fileEllipses) &&
           aboveOne(state.rectRadial, state.fileRects) && aboveOne(state.rectTangential, state.fileRects);
}

namespace {

bool digitsFrom(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > start;
}

void appendSection(std::string& text, std::size_t count) { text.append(std::to_string(count)).push_back('\n'); }

void appendPairs(std::string& text, std::span<const ValuePairText> pairs) {
    appendSection(text, pairs.size());
    for (const ValuePairText& pair : pairs) text.append(pair.first).append(" ").append(pair.second).push_back('\n');
}

}  // namespace

std::string dataFileText(const DataFileContents& contents) {
    std::string text;
    text.append(contents.setName).push_back('\n');
    text.append(contents.scaleFactor).push_back('\n');
    appendSection(text, contents.circles.size());
    for (const std::string_view diameter : contents.circles) text.append(diameter).push_back('\n');
    appendPairs(text, contents.ellipses);
    appendPairs(text, contents.rectangles);
    return text;
}

bool isDataFileNumber(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    bool digits = digitsFrom(text, at);
    if (at < text.size() && text[at] == '.') {
        ++at;
        digits = digitsFrom(text, at) || digits;
    }
    if (!digits) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (!digitsFrom(text, at)) return false;
    }
    return at == text.size();
}
