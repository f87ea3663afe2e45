// Per-conduit rows of one file.
#include "hydraulics/conduit_rows.h"

namespace {

// Each kind in the order fileCircularized holds them: its name and its first column.
struct KindColumns {
    const char* name;
    MeasurementColumn firstColumn;
};

// Indexed by the ConduitKind value, so its order must stay that of the enum and of the
// circularized array.
constexpr KindColumns KINDS[CONDUIT_KINDS] = {
    {"circle", MeasurementColumn::diameter},
    {"ellipse", MeasurementColumn::major},
    {"rectangle", MeasurementColumn::radial},
};

// Indexed by the MeasurementColumn value, so its order must follow that enum.
constexpr const char* COLUMN_NAMES[MEASUREMENT_COLUMNS] = {"diameter", "major", "minor", "radial", "tangential"};

}  // namespace

FileConduits fileConduitsOf(const AnalysisState& state) {
    // The FileConduits points into the record's own arrays; nothing is copied, so it stays valid
    // only while the record holds this file.
    return {{state.fileCircles, state.fileEllipses, state.fileRects},
            {state.circleDiameter, state.ellipseMajor, state.rectRadial},
            {nullptr, state.ellipseMinor, state.rectTangential},
            state.fileCircularized};
}

const char* conduitKindName(ConduitKind kind) { return KINDS[static_cast<int>(kind)].name; }

const char* measurementColumnName(MeasurementColumn column) { return COLUMN_NAMES[static_cast<int>(column)]; }

ConduitRow conduitRow(const FileConduits& file, int32_t i) {
    // Read before i is rebased, since circularized counts over all kinds together.
    const float circularized = file.circularized[i];
    // Subtracts each kind's count to find the kind: with counts {3, 2, 4}, i = 4 skips the circles
    // (i becomes 1) and gives ellipse number 2.
    for (int k = 0; k < CONDUIT_KINDS; ++k) {
        if (i >= file.count[k]) {
            i -= file.count[k];
            continue;
        }
        ConduitRow row{static_cast<ConduitKind>(k), i + 1, 1, KINDS[k].firstColumn, {file.first[k][i], 0.0f}, circularized};
        if (file.second[k] != nullptr) {
            row.measurementCount = 2;
            row.measurement[1] = file.second[k][i];
        }
        return row;
    }
    return {};  // past the file's conduits: never asked for
}
