// Per-conduit rows of the file just loaded.
#include "hydraulics/conduit_rows.h"

namespace {

using Measurements = float[MAX_SHAPES_PER_KIND];

// Each kind in the order fileCircularized holds them: its count and where its
// measurements are kept in the record.
struct KindSource {
    ConduitKind kind;
    const char* name;
    int32_t AnalysisState::*count;
    MeasurementColumn firstColumn;
    Measurements AnalysisState::*first;
    Measurements AnalysisState::*second;  // null for a circle
};

constexpr KindSource KINDS[] = {
    {ConduitKind::circle, "circle", &AnalysisState::fileCircles, MeasurementColumn::diameter,
     &AnalysisState::circleDiameter, nullptr},
    {ConduitKind::ellipse, "ellipse", &AnalysisState::fileEllipses, MeasurementColumn::major,
     &AnalysisState::ellipseMajor, &AnalysisState::ellipseMinor},
    {ConduitKind::rectangle, "rectangle", &AnalysisState::fileRects, MeasurementColumn::radial,
     &AnalysisState::rectRadial, &AnalysisState::rectTangential},
};

constexpr const char* COLUMN_NAMES[MEASUREMENT_COLUMNS] = {"diameter", "major", "minor", "radial", "tangential"};

}  // namespace

const char* conduitKindName(ConduitKind kind) { return KINDS[static_cast<int>(kind)].name; }

const char* measurementColumnName(MeasurementColumn column) { return COLUMN_NAMES[static_cast<int>(column)]; }

ConduitRow conduitRow(const AnalysisState& state, int32_t i) {
    const float circularized = state.fileCircularized[i];
    for (const KindSource& source : KINDS) {
        const int32_t count = state.*source.count;
        if (i >= count) {
            i -= count;
            continue;
        }
        ConduitRow row{source.kind, i + 1, 1, source.firstColumn, {(state.*source.first)[i], 0.0f}, circularized};
        if (source.second != nullptr) {
            row.measurementCount = 2;
            row.measurement[1] = (state.*source.second)[i];
        }
        return row;
    }
    return {};  // past the file's conduits: never asked for
}
