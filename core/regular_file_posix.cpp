// Regular files only, on POSIX systems: the file is opened without blocking, its kind is
// checked on the open descriptor (so nothing can be swapped in between), and only then is
// it handed to stdio.
#include "core/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the system's refusal to open a file means to the person who named it.
OpenFailure failureOfOpen(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return OpenFailure::missing;
        case EACCES:
        case EPERM: return OpenFailure::noPermission;
        case ENAMETOOLONG: return OpenFailure::nameTooLong;
        default: return OpenFailure::other;
    }
}

OpenFailure failureOfKind(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return OpenFailure::none;
    return S_ISDIR(info.st_mode) ? OpenFailure::folder : OpenFailure::notRegularFile;
}

// Takes over fd; returns a stream in mode when fd is a regular file, else closes it and
// says why.
std::FILE* adoptRegularFile(int fd, const char* mode, OpenFailure& failure) {
    if (fd < 0) {
        failure = failureOfOpen(errno);
        return nullptr;
    }
    struct stat info {};
    failure = fstat(fd, &info) == 0 ? failureOfKind(info) : OpenFailure::other;
    const int flags = fcntl(fd, F_GETFL);
    const bool usable = failure == OpenFailure::none && flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
    std::FILE* file = usable ? fdopen(fd, mode) : nullptr;
    if (file == nullptr) {
        if (failure == OpenFailure::none) failure = OpenFailure::other;
        close(fd);
    }
    return file;
}

}  // namespace

std::FILE* openRegularFileForReading(const char* path, OpenFailure* failure) {
    OpenFailure why = OpenFailure::none;
    std::FILE* file = adoptRegularFile(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC), "rb", why);
    if (failure != nullptr) *failure = why;
    return file;
}

std::FILE* openMemoryForReading(const char* bytes, std::size_t size) {
    // No bytes read as an empty file; the stream wants a buffer all the same.
    static char nothing[1];
    // Read-only: the stream never writes into the bytes.
    return fmemopen(size == 0 ? nothing : const_cast<char*>(bytes), size, "rb");
}
