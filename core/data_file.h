// The measurement data file reader: fills the per-file fields of the analysis record from
// the file named by dataFilePath and refuses the file, with one message, at its first
// problem. Why it refused is handed up as a record (core/file_refusal.h).
#pragma once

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

// One read without a word to the user: why the file was refused (kind none when it was
// read whole), and how many bytes of setName it wrote, its terminator included (0: none).
// Everything else it wrote follows from the refusal: the reader stores in file order and
// stops at the first problem.
struct FileRead {
    FileRefusal refusal;
    int32_t setNameBytes;
};

// Reads the file named by state.dataFilePath into the per-file fields as
// readDataFileWithReason does, but shows nothing and leaves dataValid alone. Touches no
// other record, so files may be read this way side by side, each into a record of its own.
FileRead scanDataFile(AnalysisState& state);

// scanDataFile over text held in memory, read as the content of the file named by
// dataFilePath: a file converted in memory from another kind (a table, an image) is read,
// checked and refused exactly as a data file of that text would be.
FileRead scanDataText(AnalysisState& state, std::string_view text);

// readDataFileWithReason over text held in memory (scanDataText); the message names the
// file in dataFilePath, the one the text came from.
FileRefusal readDataTextWithReason(AnalysisState& state, MessageOwner owner, std::string_view text);

// Gives `to` exactly the per-file bytes that `read` wrote into `from` (the set name, the
// scale factor, the counts and the arrays over them, as far as the read got), and leaves
// every other byte of `to` as it was: `to` ends as if the file had been read into it.
void copyReadFields(AnalysisState& to, const AnalysisState& from, const FileRead& read);

// readDataFileWithReason, true when the file was read.
bool readDataFile(AnalysisState& state, MessageOwner owner);

// Shows the window's message for a refusal of the file named by dataFilePath, "Cannot
// find file %s" (cannotOpen) or "Data file %s, line %i" (badData), with the error icon and
// no caption, then clears dataValid.
void reportFileRefusal(AnalysisState& state, const FileRefusal& refusal, MessageOwner owner);

// reportFileRefusal for a kind and a line alone; line is used by badData only.
void reportFileError(AnalysisState& state, FileErrorKind kind, int line, MessageOwner owner);

// True when the file just loaded looks unscaled: its scale factor is exactly 1 and it
// holds at least one measurement, every one above 1. Such values are most likely
// micrometres or pixels that are now taken as metres.
bool looksUnscaled(const AnalysisState& state);
