// The measurement data file reader: fills the per-file fields of the analysis record from
// the file named by dataFilePath and refuses the file, with one message, at its first
// problem. Why it refused is handed up as a record (core/file_refusal.h).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/analysis_state.h"
#include "core/file_refusal.h"
#include "core/message.h"

// The format summary shown by the File format command.
extern const char FILE_FORMAT_TEXT[];

// Reads the file named by state.dataFilePath into setName, scaleFactor, the three per-file
// counts and the five measurement arrays, unscaled. When the file is refused, shows the
// window's message (reportFileRefusal) and returns why; a refusal of kind none when the
// whole file was read and passed its checks.
FileRefusal readDataFileWithReason(AnalysisState& state, MessageOwner owner);

// Reads the file named by state.dataFilePath into the per-file fields as
// readDataFileWithReason does, but shows nothing and leaves dataValid alone. Touches no
// other record, so files may be read this way side by side, each into a record of its own.
FileRead scanDataFile(AnalysisState& state);

// scanDataFile over text held in memory, read as the content of the file named by
// dataFilePath: a file converted in memory from another kind (a table, an image) is read,
// checked and refused exactly as a data file of that text would be.
FileRead scanDataText(AnalysisState& state, std::string_view text);

// Gives `to` exactly the per-file bytes that `read` wrote into `from` (the set name, the
// scale factor, the counts and the arrays over them, as far as the read got), and leaves
// every other byte of `to` as it was: `to` ends as if the file had been read into it.
void copyReadFields(AnalysisState& to, const AnalysisState& from, const FileRead& read);

// readDataFileWithReason, true when the file was read.
bool readDataFile(AnalysisState& state, MessageOwner owner);

// Shows the window's message for a refusal of the file named by dataFilePath, "Cannot
// find file %s" (cannotOpen) or "Data file %s, line %i" (badData) with the reason on a
// second line when one is known, with the error icon and no caption, then clears dataValid.
void reportFileRefusal(AnalysisState& state, const FileRefusal& refusal, MessageOwner owner);

// reportFileRefusal for a kind and a line alone; line is used by badData only.
void reportFileError(AnalysisState& state, FileErrorKind kind, int line, MessageOwner owner);

// True when the file just loaded looks unscaled: its scale factor is exactly 1 and it
// holds at least one measurement, every one above 1. Such values are most likely
// micrometres or pixels that are now taken as metres.
bool looksUnscaled(const AnalysisState& state);

// The writer of the same format, for tools that make data files (from a table of fitted
// particles, from measured images): values are carried as texts, so a number reaches the
// file exactly as its source wrote it.

// Two values of one shape: an ellipse's major and minor axis, a rectangle's radial and
// tangential side, in the order the file holds them.
struct ValuePairText {
    std::string_view first;
    std::string_view second;
};

struct DataFileContents {
    std::string_view setName;      // the first line, without its line end
    std::string_view scaleFactor;  // as it is to stand on the second line
    std::span<const std::string_view> circles;  // diameters
    std::span<const ValuePairText> ellipses;
    std::span<const ValuePairText> rectangles;
};

// The text of a data file: the set name, the scale factor, then each kind's count and its
// values, one shape to a line, every line ended by LF. The reader reads it back as given
// when the caller keeps to what it takes: at most MAX_SHAPES_PER_KIND shapes of each kind,
// a set name without a line end, and values and a scale factor that isDataFileNumber
// accepts (the factor not above 1).
std::string dataFileText(const DataFileContents& contents);

// True when text is one number as the reader takes a value: an optional sign, digits with
// an optional decimal point (at least one digit), an optional exponent (e or E, an
// optional sign, digits). Not "inf", "nan", hexadecimal or a decimal comma.
bool isDataFileNumber(std::string_view text);
