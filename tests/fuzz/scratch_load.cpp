// The scratch data file and the record the load checks load it into.
#include "tests/fuzz/scratch_load.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Both stay empty until the first call of scratchDataFilePath, which creates the folder once per
// process.
std::string scratchFolder;
std::string scratchPath;

void removeScratch() {
    std::remove(scratchPath.c_str());
    // The file is removed first because rmdir only removes an empty folder.
    rmdir(scratchFolder.c_str());
}

}  // namespace

const char* scratchDataFilePath() {
    if (scratchPath.empty()) {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/quorvalen-fuzz-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, which is why it gets pattern.data(); without a
        // folder no load check can run, so it aborts.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        scratchFolder = pattern;
        scratchPath = scratchFolder + "/measured set.dat";
        std::atexit(removeScratch);
    }
    return scratchPath.c_str();
}

void writeScratchDataFile(std::string_view bytes) {
    std::FILE* file = std::fopen(scratchDataFilePath(), "wb");
    if (file == nullptr) std::abort();
    // An empty input skips fwrite; "wb" has already truncated, leaving an empty file.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    if (std::fclose(file) != 0) std::abort();
}

std::unique_ptr<AnalysisState> scratchLoadRecord() {
    auto state = std::make_unique<AnalysisState>();
    // Zeroing first means any field resetAnalysis leaves alone starts at zero.
    std::memset(state.get(), 0, sizeof *state);
    resetAnalysis(*state);
    state->dataValid = 0;
    if (!setDataFilePath(*state, scratchDataFilePath())) std::abort();
    return state;
}
