// The per-conduit CSV, one line for every conduit as a scientist takes them into R, the
// same for the report and the window: the file, its set name, the conduit's kind and
// number within its kind, its measurements as scaled, and its circularized diameter in
// metres and in micrometres.
#pragma once

#include <string>

#include "core/analysis_state.h"
#include "hydraulics/conduit_rows.h"

// The header line, with its line end.
std::string perConduitHeaderText();

// Appends the line of one conduit of the file named file, with its line end.
void appendPerConduitLine(std::string& out, const std::string& file, const std::string& setName,
                          const ConduitRow& conduit);

// The set name as a person reads it: the first line without its line end. A name cut at
// its 63 characters loses a UTF-8 sequence that the cut left unfinished.
std::string readableSetName(const AnalysisState& state);
