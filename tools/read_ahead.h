// Reading data files ahead on worker threads while one thread accumulates them in order.
// Reading and circularizing a file depends on no other file; adding it to the statistics
// depends on every file before it. Workers therefore read and circularize the files into
// a fixed ring of records, at most a few files ahead, and the accumulating thread takes
// them one by one in the order given, so every sum sees the same values in the same
// order as a load on one thread, and memory does not grow with the number of files.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/analysis_state.h"
#include "core/data_file.h"
#include "core/message.h"

// One file read ahead: its own per-file record, scaled and circularized when the read
// succeeded, and how much of the record the read wrote.
struct PreparedFile {
    std::unique_ptr<AnalysisState> record;
    FileRead read;
    std::size_t file;  // index of the file it holds; meaningful once ready
    bool ready;
};

// The workers, the ring of records and the order between them. Guarded by `lock`: which
// file each slot holds and whether it is ready, and the next file to hand out.
struct ReadAhead {
    std::vector<const char*> files;
    std::vector<PreparedFile> slots;  // file i goes to slot i % slots.size()
    std::mutex lock;
    std::condition_variable fileReady;  // a slot now holds the file the accumulator waits for
    std::condition_variable slotFree;   // the accumulator is done with a file
    std::size_t nextToRead = 0;
    std::size_t accumulating = 0;  // the file the accumulator holds or waits for
    bool stopping = false;
    std::vector<std::jthread> workers;  // last: joined before the rest is destroyed

    ReadAhead() = default;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead();
};

// Files read ahead per worker: enough that a worker rarely waits for the accumulator.
inline constexpr std::size_t FILES_AHEAD_PER_WORKER = 2;

// Starts `workers` threads (no more than there are files) reading `files` in order.
void startReadAhead(ReadAhead& ahead, const std::vector<const char*>& files, std::size_t workers);

// Waits until file `index` has been read, and hands it to the caller until the next
// call; calls must ask for the files in order, 0, 1, 2 ... The file asked for before is
// given back to the workers.
const PreparedFile& awaitFile(ReadAhead& ahead, std::size_t index);

// loadDataFile with the read done ahead: the caller has set state.dataFilePath to the
// file's path. Leaves state bit for bit as loadDataFile would, shows the same messages
// in the same order, and returns the same refusal.
FileRefusal loadPreparedFile(AnalysisState& state, const PreparedFile& prepared, MessageOwner owner);

// The processors this process may run on (at least 1).
std::size_t availableProcessors();
