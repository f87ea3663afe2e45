// The conduits of the file just loaded, one by one, as a scientist takes them into R:
// each with its kind, its number within its kind, its measurements as scaled, and its
// circularized diameter.
#pragma once

#include <cstdint>

#include "core/analysis_state.h"

enum class ConduitKind { circle, ellipse, rectangle };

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

// "circle", "ellipse" or "rectangle".
const char* conduitKindName(ConduitKind kind);

// "diameter", "major", "minor", "radial", "tangential".
const char* measurementColumnName(MeasurementColumn column);

// Conduit i (0 to fileElements - 1) of the file the record holds after a successful
// load: circles first, then ellipses, then rectangles, as fileCircularized orders them.
ConduitRow conduitRow(const AnalysisState& state, int32_t i);
