// Opening files that the program reads as documents: only regular files. A FIFO would
// make the program wait for a writer that may never come, and a device such as /dev/zero
// never ends; both are treated like a file that cannot be opened. (What the program writes
// for the user goes through files/safe_write.h, whole or not at all.)
#pragma once

#include <cstddef>
#include <cstdio>

// Why a file could not be opened, for a message that helps the user.
enum class OpenFailure { none, missing, noPermission, folder, notRegularFile, nameTooLong, other };

// Opens path for binary reading, or returns null when it cannot be opened or is not a
// regular file, and then says why in *failure when failure is not null. Never waits for
// the other end of a FIFO.
std::FILE* openRegularFileForReading(const char* path, OpenFailure* failure = nullptr);

// Opens bytes held in memory for binary reading, as a file of that content would read;
// null when the system cannot. The bytes must outlive the stream.
std::FILE* openMemoryForReading(const char* bytes, std::size_t size);
