// The watch of folders behind the file lines of a record. See file_watch.h.
#include "platform/common/file_watch.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "platform/common/desktop.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// File contents are shown in the record up to this size.
constexpr std::uintmax_t SHOWN_FILE_BYTES = 512;

std::string inQuotes(std::string_view text) { return "\"" + escapeBytes(text) + "\""; }

long long nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace

void FileWatch::watch(const std::string& folder) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(folder, ec);
    std::string key = ec ? folder : canonical.string();
    if (!folders_.contains(key)) folders_[key] = scan(key);
}

// Names, sizes and times only: a folder of a thousand data files costs a directory read and
// a thousand stat calls, and content is read only for a file that changed.
FileWatch::Snapshot FileWatch::scan(const std::string& folder) {
    Snapshot snap;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        struct stat info {};
        if (::stat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        snap[entry.path().string()] = Seen{nanoseconds(info.st_mtim), nanoseconds(info.st_ctim),
                                           static_cast<long long>(info.st_size),
                                           static_cast<unsigned long long>(info.st_ino)};
    }
    return snap;
}

std::vector<std::string> FileWatch::changes() {
    std::vector<std::string> lines;
    for (auto& [folder, before] : folders_) {
        Snapshot now = scan(folder);
        for (const auto& [path, seen] : now) {
            auto old = before.find(path);
            bool created = old == before.end();
            if (!created && old->second == seen) continue;
            std::string line = std::string(created ? "file created " : "file written ") + inQuotes(path) + " " +
                               std::to_string(seen.size) + " bytes";
            if (static_cast<std::uintmax_t>(seen.size) <= SHOWN_FILE_BYTES) line += " " + inQuotes(contentOf(path));
            lines.push_back(line);
        }
        for (const auto& [path, seen] : before)
            if (!now.contains(path)) lines.push_back("file removed " + inQuotes(path));
        before = std::move(now);
    }
    return lines;
}

}  // namespace qv
