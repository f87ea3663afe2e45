// The analysis record, its reset and the load of one data file.
#include "core/analysis_state.h"

#include <cstring>

#include "core/circularize.h"
#include "core/data_file.h"
#include "core/measures.h"
#include "core/statistics.h"

AnalysisState analysisState;

void resetAnalysis(AnalysisState& state) {
    state.filesRead = 0;
    for (const ShapeGroupFields& group : SHAPE_GROUPS) state.*group.total = 0;
    for (const AccumulatedMeasure& measure : ACCUMULATED_MEASURES) {
        state.*measure.sum = 0.0;
        state.*measure.sumSquares = 0.0;
        if (measure.sumFourthPowers != nullptr) state.*measure.sumFourthPowers = 0.0;
    }
    // The first shape after a reset sets both extremes.
    state.narrowestDiameter = NARROWEST_RESET_VALUE;
    state.widestDiameter = 0.0;
}

bool setDataFilePath(AnalysisState& state, const char* path) {
    if (path == nullptr) return false;
    // A longer path is refused rather than cut: a cut path could name another file.
    const void* end = std::memchr(path, '\0', DATA_FILE_PATH_CAPACITY);
    if (end == nullptr) return false;
    const std::size_t size = static_cast<std::size_t>(static_cast<const char*>(end) - path) + 1;
    std::memcpy(state.dataFilePath, path, size);
    return true;
}

FileRefusal loadDataFile(AnalysisState& state, MessageOwner owner) {
    return finishLoad(state, readAndCircularizeFile(state), owner);
}

FileRead readAndCircularizeFile(AnalysisState& record) {
    const FileRead read = scanDataFile(record);
    // Circularization reads and writes only the file's own fields, never a total.
    if (read.refusal.kind == FileErrorKind::none) circularizeFile(record);
    return read;
}

void copyPreparedFile(AnalysisState& to, const AnalysisState& from, const FileRead& read) {
    copyReadFields(to, from, read);
    if (read.refusal.kind != FileErrorKind::none) return;
    const int32_t elements = from.fileCircles + from.fileEllipses + from.fileRects;
    std::memcpy(to.fileCircularized, from.fileCircularized, static_cast<std::size_t>(elements) * sizeof(float));
}

FileRefusal finishLoad(AnalysisState& state, const FileRead& read, MessageOwner owner) {
    // A refused file shows its message and clears dataValid; nothing of it is counted.
    if (read.refusal.kind != FileErrorKind::none) {
        reportFileRefusal(state, read.refusal, owner);
    } else {
        addCircularizedFile(state, owner);
    }
    return read.refusal;
}

FileRefusal loadDataText(AnalysisState& state, MessageOwner owner, std::string_view text) {
    const FileRead read = scanDataText(state, text);
    if (read.refusal.kind == FileErrorKind::none) circularizeFile(state);
    return finishLoad(state, read, owner);
}

void addFileToAnalysis(AnalysisState& state, MessageOwner owner) {
    circularizeFile(state);
    addCircularizedFile(state, owner);
}

void addCircularizedFile(AnalysisState& state, MessageOwner owner) {
    state.fileElements = state.fileCircles + state.fileEllipses + state.fileRects;
    state.totalCircles += state.fileCircles;
    state.totalEllipses += state.fileEllipses;
    state.totalRects += state.fileRects;
    state.totalElements += state.fileElements;
    state.filesRead += 1;
    state.dataValid = 1;
    // The statistics see the current file already in the totals.
    accumulateStatistics(state, owner);
}
