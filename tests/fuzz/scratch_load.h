// What the checks that load data files share: the one file on disk they write and load,
// and the record they load it into, set up as the program sets up its own.
#pragma once

#include <memory>
#include <string_view>

#include "core/analysis_state.h"

// The scratch data file: one per process, in memory where /dev/shm exists, removed with
// its folder at exit. Its name has a blank, as real names have.
const char* scratchDataFilePath();

// Replaces the scratch data file's content with bytes.
void writeScratchDataFile(std::string_view bytes);

// A record as the program starts with one (all zero, reset, no data) whose dataFilePath
// names the scratch data file. On the heap: the record is large.
std::unique_ptr<AnalysisState> scratchLoadRecord();
