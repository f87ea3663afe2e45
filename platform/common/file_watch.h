// Files that appear, change or vanish in watched folders, as lines of a record of the
// session ("file created|written \"PATH\" N bytes \"content\"", "file removed \"PATH\""):
// what the program does outside itself through the C library rather than our layer. Part
// of the recorded layer only (recording.h).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qv {

class FileWatch {
public:
    void watch(const std::string& folder);
    // Lines for every change since the last call.
    std::vector<std::string> changes();

private:
    struct Seen {
        long long modified;  // nanoseconds
        long long changed;
        long long size;
        unsigned long long inode;
        bool operator==(const Seen&) const = default;
    };
    using Snapshot = std::map<std::string, Seen>;
    static Snapshot scan(const std::string& folder);
    std::map<std::string, Snapshot> folders_;
};

}  // namespace qv
