// Data files read and circularized ahead by workers, accumulated in order by one thread.
// A worker touches only the record of its slot; the accumulator alone touches the
// analysis record, shows messages and adds to the sums. Which slot holds which file
// passes between them under one lock, so a record is never read while it is written.
#include "tools/read_ahead.h"

#include <sched.h>

namespace {

// The read and circularization of one file into a slot's record, as loadDataFile does it.
void prepareFile(PreparedFile& slot, const char* path) {
    AnalysisState& record = *slot.record;
    if (!setDataFilePath(record, path)) {
        // The accumulator refuses such a path itself and never looks at this read.
        slot.read = {cannotOpenRefusal(RefusalReason::pathTooLong), 0};
        return;
    }
    slot.read = readAndCircularizeFile(record);
}

// Takes the next file to read and a slot for it: the slot of the file as many places
// back as there are slots, once the accumulator is done with that one. Null when there
// is nothing left to read.
PreparedFile* claimNextFile(ReadAhead& ahead, std::size_t& index) {
    std::unique_lock guard(ahead.lock);
    if (ahead.stopping || ahead.nextToRead >= ahead.files.size()) return nullptr;
    index = ahead.nextToRead++;
    const std::size_t slots = ahead.slots.size();
    ahead.slotFree.wait(guard, [&] { return ahead.stopping || index < ahead.accumulating + slots; });
    if (ahead.stopping) return nullptr;
    PreparedFile& slot = ahead.slots[index % slots];
    slot.ready = false;
    return &slot;
}

void readFiles(ReadAhead& ahead) {
    std::size_t index = 0;
    while (PreparedFile* slot = claimNextFile(ahead, index)) {
        prepareFile(*slot, ahead.files[index]);
        {
            const std::lock_guard guard(ahead.lock);
            slot->file = index;
            slot->ready = true;
        }
        ahead.fileReady.notify_all();
    }
}

}  // namespace

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard guard(lock);
        stopping = true;
    }
    slotFree.notify_all();
    fileReady.notify_all();
    // The workers are joined as `workers` is destroyed, before the slots.
}

void startReadAhead(ReadAhead& ahead, const std::vector<const char*>& files, std::size_t workers) {
    ahead.files = files;
    if (workers > files.size()) workers = files.size();
    std::size_t slots = workers * FILES_AHEAD_PER_WORKER;
    if (slots > files.size()) slots = files.size();
    // Allocated once per slot, never per file. Only what a read writes is ever read
    // back, so the records need no clearing (and pages never written stay untouched).
    ahead.slots.resize(slots);
    for (PreparedFile& slot : ahead.slots) slot.record = std::make_unique_for_overwrite<AnalysisState>();
    for (std::size_t i = 0; i < workers; ++i) ahead.workers.emplace_back([&ahead] { readFiles(ahead); });
}

const PreparedFile& awaitFile(ReadAhead& ahead, std::size_t index) {
    std::unique_lock guard(ahead.lock);
    ahead.accumulating = index;  // the file before is done with
    ahead.slotFree.notify_all();
    const PreparedFile& slot = ahead.slots[index % ahead.slots.size()];
    ahead.fileReady.wait(guard, [&] { return slot.ready && slot.file == index; });
    return slot;
}

FileRefusal loadPreparedFile(AnalysisState& state, const PreparedFile& prepared, MessageOwner owner) {
    copyPreparedFile(state, *prepared.record, prepared.read);
    return finishLoad(state, prepared.read, owner);
}

std::size_t availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<std::size_t>(count);
    }
    const unsigned reported = std::thread::hardware_concurrency();
    return reported > 0 ? reported : 1;
}
