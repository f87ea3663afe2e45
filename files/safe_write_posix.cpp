// Files replaced whole, on POSIX systems (Linux first). Where the folder's file system
// allows it the contents go to an unnamed file (O_TMPFILE), so that a kill while writing
// leaves nothing behind at all; elsewhere to a hidden temporary file created with O_EXCL.
// Either is flushed with fsync before it gets a name, and the folder after the renames,
// so that a power cut cannot leave a name that points to an empty file.
#include "files/safe_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A hidden name beside the target, for the moment before the rename: a dot first, so
// that globs such as NAME-*.dat never take it, and the target's name kept short enough
// for any file system's limit of 255 bytes.
constexpr std::size_t KEPT_NAME_BYTES = 200;
constexpr int NAME_ATTEMPTS = 100;

struct Pending {
    std::string given;   // the path as the caller named it
    std::string target;  // where the file goes: a symbolic link's target replaced, not the link
    std::string folder;
    std::string_view contents;
    int fd = -1;
    std::string temporary;  // the named temporary file, empty while it has no name
    bool placed = false;    // the target is this run's file
};

std::string folderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string randomSuffix() {
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        static unsigned counter = 0;
        const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (4 * i));
    }
    std::string suffix;
    for (const unsigned char b : bytes) suffix += LETTERS[b % (sizeof LETTERS - 1)];
    return suffix;
}

std::string temporaryName(const Pending& file) {
    const std::string name = fs::path(file.target).filename().string().substr(0, KEPT_NAME_BYTES);
    return (fs::path(file.folder) / ("." + name + "." + randomSuffix() + ".tmp")).string();
}

// The file a symbolic link points to, so that the link stays and its target is replaced.
std::string resolvedTarget(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    return error ? path : resolved.string();
}

// Unnamed files need /proc to be given a name without special privileges.
bool unnamedFilesUsable() {
    static const bool usable = access("/proc/self/fd", X_OK) == 0;
    return usable;
}

int openUnnamed(const Pending& file, mode_t mode) {
#ifdef O_TMPFILE
    if (unnamedFilesUsable()) return open(file.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#endif
    errno = EOPNOTSUPP;
    return -1;
}

// A new file of a name nobody else has: O_EXCL, so an existing file is never opened.
int openNamed(Pending& file, mode_t mode) {
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string name = temporaryName(file);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) file.temporary = std::move(name);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The contents, on the disk, in a file that has no name yet (or only a hidden one). A
// replaced file's permissions carry over.
bool writeTemporary(Pending& file) {
    struct stat old {};
    const bool replacing = stat(file.target.c_str(), &old) == 0;
    const mode_t mode = 0666;
    file.fd = openUnnamed(file, mode);
    // A file system (or a kernel) without unnamed files says so in one of these ways.
    if (file.fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOSYS)) {
        file.fd = openNamed(file, mode);
    }
    if (file.fd < 0) return false;
    if (replacing && fchmod(file.fd, old.st_mode & 07777) != 0) return false;
    return writeAll(file.fd, file.contents) && fsync(file.fd) == 0;
}

std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Gives an unnamed file a name: the target itself when nothing may be replaced (link
// fails on an existing name), else a hidden name for the rename.
bool nameUnnamed(Pending& file, WriteMode mode) {
    const std::string source = descriptorPath(file.fd);
    if (mode == WriteMode::createOnly) {
        file.placed = linkat(AT_FDCWD, source.c_str(), AT_FDCWD, file.target.c_str(), AT_SYMLINK_FOLLOW) == 0;
        return file.placed;
    }
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string name = temporaryName(file);
        if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            file.temporary = std::move(name);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Puts a named temporary file in place; with createOnly never over an existing file.
bool place(Pending& file, WriteMode mode) {
    if (file.placed) return true;
    bool done = false;
    if (mode == WriteMode::replace) {
        done = rename(file.temporary.c_str(), file.target.c_str()) == 0;
    } else {
        done = renameat2(AT_FDCWD, file.temporary.c_str(), AT_FDCWD, file.target.c_str(), RENAME_NOREPLACE) == 0;
        if (!done && (errno == EINVAL || errno == ENOSYS)) {  // a file system without it
            done = link(file.temporary.c_str(), file.target.c_str()) == 0;
            if (done) unlink(file.temporary.c_str());
        }
    }
    if (done) {
        file.temporary.clear();
        file.placed = true;
    }
    return done;
}

void syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);  // best effort: some file systems cannot, and the files are in place already
    close(fd);
}

// Closes everything and removes what this run made and did not put in place; with
// undoPlaced (a set that could not be completed without replacing), also the files it
// put in place itself.
void cleanUp(std::vector<Pending>& files, bool undoPlaced) {
    for (Pending& file : files) {
        if (file.fd >= 0) close(file.fd);
        file.fd = -1;
        if (!file.temporary.empty()) unlink(file.temporary.c_str());
        if (undoPlaced && file.placed) unlink(file.target.c_str());
    }
}

WriteOutcome failed(const Pending& file, int error) { return {false, file.given, error, TargetProblem::none}; }

WriteOutcome refused(const std::string& path, TargetProblem problem) {
    static constexpr int ERRORS[] = {0, EISDIR, EINVAL, ENOENT, EEXIST};
    return {false, path, ERRORS[static_cast<int>(problem)], problem};
}

}  // namespace

TargetProblem targetProblem(const std::string& path, WriteMode mode) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        struct stat folder {};
        if (stat(folderOf(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return TargetProblem::noFolder;
        struct stat link {};
        const bool dangling = lstat(path.c_str(), &link) == 0;
        return dangling && mode == WriteMode::createOnly ? TargetProblem::exists : TargetProblem::none;
    }
    if (S_ISDIR(info.st_mode)) return TargetProblem::folder;
    if (!S_ISREG(info.st_mode)) return TargetProblem::notRegularFile;
    return mode == WriteMode::createOnly ? TargetProblem::exists : TargetProblem::none;
}

const char* targetProblemText(TargetProblem problem) {
    static constexpr const char* TEXTS[] = {
        "can be written",
        "is a folder",
        "is not a regular file (a pipe or a device)",
        "lies in no folder that exists",
        "exists",
    };
    return TEXTS[static_cast<int>(problem)];
}

WriteOutcome writeFilesWhole(std::span<const FileToWrite> toWrite, WriteMode mode) {
    std::vector<Pending> files;
    for (const FileToWrite& file : toWrite) {
        const TargetProblem problem = targetProblem(file.path, mode);
        if (problem != TargetProblem::none) return refused(file.path, problem);
        const std::string target = resolvedTarget(file.path);
        files.push_back({file.path, target, folderOf(target), file.contents, -1, {}, false});
    }
    // Every file on the disk under no name of its own, or a hidden one, first.
    for (Pending& file : files) {
        if (!writeTemporary(file)) {
            const int error = errno;
            cleanUp(files, false);
            return failed(file, error);
        }
    }
    for (Pending& file : files) {
        if (file.temporary.empty() && !nameUnnamed(file, mode)) {
            const int error = errno;
            cleanUp(files, true);
            return failed(file, error);
        }
    }
    for (Pending& file : files) {
        if (!place(file, mode)) {
            const int error = errno;
            // Files already replaced are the new ones; files created anew go again.
            cleanUp(files, mode == WriteMode::createOnly);
            return failed(file, error);
        }
    }
    cleanUp(files, false);
    std::vector<std::string> synced;
    for (const Pending& file : files) {
        if (std::find(synced.begin(), synced.end(), file.folder) != synced.end()) continue;
        syncFolder(file.folder);
        synced.push_back(file.folder);
    }
    return {};
}

WriteOutcome writeFileWhole(const std::string& path, std::string_view contents, WriteMode mode) {
    const FileToWrite file{path, contents};
    return writeFilesWhole(std::span<const FileToWrite>(&file, 1), mode);
}

std::string writeFailureText(const WriteOutcome& outcome) {
    if (outcome.written) return {};
    if (outcome.problem != TargetProblem::none) return std::string("it ") + targetProblemText(outcome.problem);
    return std::strerror(outcome.error);
}
