// The outputs of quorvalen-report beyond the results page: the hydraulic summaries in the
// JSON, the CSV and under the page; the diameter class table; the per-conduit rows; and
// what the class figure shows.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/analysis_state.h"
#include "figure/class_figure.h"
#include "hydraulics/hydraulic_sums.h"
#include "summary/hydraulic_text.h"
#include "tools/report_output.h"

// The "hydraulics" member of the JSON, as an object that holds it alone: Dh, Kh and,
// with an area, the conduit density and Ks (null where there is no value), the constants
// used and the unit of each.
nlohmann::ordered_json hydraulicJsonMember(const HydraulicSummary& summary, const HydraulicSettings& settings);

// The columns the summaries add to the --per-file table (NA where there is no value,
// empty for a refused file). The density and Ks only with an area.
void addHydraulicColumns(CsvTable<PerFileRow>& table, const HydraulicSettings& settings);

// Lines after the results page: each summary with its unit ("%.3e" as the page writes
// numbers, NA where there is no value), then the constants used.
void writeHydraulicLines(std::FILE* out, const HydraulicSummary& summary, const HydraulicSettings& settings);

// The class table as CSV: class, its bounds in micrometres, conduits, % of conduits,
// % of Kh and its running sum, ending with the row of values that are not finite or not
// positive.
void writeClassTable(std::FILE* out, const DiameterClasses& classes);

// The per-conduit CSV: its header, and the rows of the file the record has just loaded.
void writePerConduitHeader(std::FILE* out);
void writePerConduitRows(std::FILE* out, const std::string& file, const std::string& setName, const AnalysisState& state);

// The figure's title: the set name that every loaded file shares, else the number of
// files loaded.
std::string figureTitle(const std::vector<LoadedFile>& files);

// The summaries' lines, the class table and the class figure's content come from
// summary/hydraulic_text.h, which the window shares.
