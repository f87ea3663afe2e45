// The conduits of one file, one by one, as a scientist takes them into R: each with its
// kind, its number within its kind, its measurements as scaled, and its circularized
// diameter.
#pragma once

#include <cstdint>

#include "core/analysis_state.h"

enum class ConduitKind { circle, ellipse, rectangle };
inline constexpr int CONDUIT_KINDS = 3;

// The measurement columns, in the order a row lists them.
enum class MeasurementColumn { diameter, major, minor, radial, tangential };
inline constexpr int MEASUREMENT_COLUMNS = 5;

struct ConduitRow {
    ConduitKind kind;
    int32_t number;                   // 1, 2, ... within its kind, in file order
    int32_t measurementCount;         // 1 for a circle, 2 for the others
    MeasurementColumn firstColumn;    // the column of measurement[0]; [1] follows it
    float measurement[2];             // as scaled: metres when the scale factor makes metres
    float circularized;               // metres
};

// Where one file's conduits are kept: the record's arrays just after the file loaded, or a
// copy kept after the record has moved on. Per kind in ConduitKind order, its count and
// its measurements (second is null for a circle); circularized holds every conduit,
// circles first, then ellipses, then rectangles.
struct FileConduits {
    int32_t count[CONDUIT_KINDS];
    const float* first[CONDUIT_KINDS];   // diameter, major, radial
    const float* second[CONDUIT_KINDS];  // none, minor, tangential
    const float* circularized;
};

// The conduits of the file the record holds after a successful load.
FileConduits fileConduitsOf(const AnalysisState& state);

// "circle", "ellipse" or "rectangle".
const char* conduitKindName(ConduitKind kind);

// "diameter", "major", "minor", "radial", "tangential".
const char* measurementColumnName(MeasurementColumn column);

// Conduit i (0 to the file's count of conduits - 1), in circularized order.
ConduitRow conduitRow(const FileConduits& file, int32_t i);

// Conduit i of the file the record holds after a successful load.
inline ConduitRow conduitRow(const AnalysisState& state, int32_t i) { return conduitRow(fileConduitsOf(state), i); }
