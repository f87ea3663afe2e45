// Writing files for the user so that none is ever half-written or lost. Each file is
// written to a temporary file in its own folder, flushed to the disk and only then put in
// place by a rename; a set of files is written whole before the first one is put in
// place. A failure or a kill before the renames leaves every old file as it was, and a
// failure removes only files this run created itself.
#pragma once

#include <span>
#include <string>
#include <string_view>

// One file and its whole contents.
struct FileToWrite {
    std::string path;
    std::string_view contents;
};

enum class WriteMode {
    replace,     // an existing regular file of that name is replaced
    createOnly,  // an existing file of that name is never touched: the write fails
};

// Why a target cannot be written, found before anything is written.
enum class TargetProblem { none, folder, notRegularFile, noFolder, exists };

// The path of the first file that could not be written, the system's error number, and
// the target's problem when it was refused before anything was written.
struct WriteOutcome {
    bool written = true;
    std::string path;
    int error = 0;
    TargetProblem problem = TargetProblem::none;
    explicit operator bool() const { return written; }
};

// Whether path may be written in mode: a FIFO, a device or a folder is never a target
// (a FIFO would make the writer wait for ever for a reader), nor, with createOnly, an
// existing file. A symbolic link counts as what it points to.
TargetProblem targetProblem(const std::string& path, WriteMode mode);

// The problem in words after the path: "is a folder", "is not a regular file" ...
const char* targetProblemText(TargetProblem problem);

// Writes every file whole, then puts them in place in their order. A file that replaces
// one keeps that file's permissions; a symbolic link keeps pointing where it did and its
// target is replaced.
WriteOutcome writeFilesWhole(std::span<const FileToWrite> files, WriteMode mode);

WriteOutcome writeFileWhole(const std::string& path, std::string_view contents, WriteMode mode = WriteMode::replace);

// The failure in words: as the system says it ("No space left on device"), or "it is a
// folder" and the like for a refused target.
std::string writeFailureText(const WriteOutcome& outcome);
