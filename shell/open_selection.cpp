// Walking the Open dialog's multiple-selection buffer and loading each chosen file.
#include "shell/open_selection.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/file_refusal.h"

namespace {

// Length of the string at position, or capacity when it has no terminator in the buffer.
std::size_t boundedLength(const SelectionCursor& cursor, std::size_t position) {
    // A start at or past the end has no string; capacity, never a real length since a string must
    // end inside the buffer, is the one value callers test for "no terminator".
    if (position >= cursor.capacity) return cursor.capacity;
    std::size_t room = cursor.capacity - position;
    const void* nul = std::memchr(cursor.buffer + position, '\0', room);
    return nul == nullptr ? cursor.capacity
                          : static_cast<std::size_t>(static_cast<const char*>(nul) -
                                                     (cursor.buffer + position));
}

// Strictly less, so a byte stays for the terminator: a path of 10 characters needs an out of 11.
bool fits(std::size_t length, std::size_t capacity) { return length < capacity; }

}  // namespace

SelectionCursor beginSelection(const char* buffer, std::size_t capacity, std::size_t fileOffset) {
    // Position starts at fileOffset, where the first name begins when several were chosen.
    SelectionCursor cursor{buffer, capacity, 0, fileOffset, false, false};
    cursor.folderLength = boundedLength(cursor, 0);
    // With folder "C:\d" (length 4) and several names, fileOffset is 5, past its NUL, so single is
    // false; an offset inside the string means it is one whole path.
    cursor.single = fileOffset < cursor.folderLength + 1;
    // An empty first string or one without a terminator leaves nothing to walk.
    cursor.done = cursor.folderLength == 0 || cursor.folderLength == capacity;
    return cursor;
}

bool nextSelectedPath(SelectionCursor& cursor, char separator, char* out, std::size_t outCapacity) {
    if (cursor.done) return false;
    if (cursor.single) {
        // Done is set first, so a path that does not fit also ends the walk.
        cursor.done = true;
        if (!fits(cursor.folderLength, outCapacity)) return false;
        std::memcpy(out, cursor.buffer, cursor.folderLength);
        out[cursor.folderLength] = '\0';
        return true;
    }
    std::size_t nameLength = boundedLength(cursor, cursor.position);
    // A zero length is the extra NUL after the last name.
    if (nameLength == 0 || nameLength == cursor.capacity) {
        cursor.done = true;
        return false;
    }
    // For "C:\d" and "a.dat": 4 + 1 + 5 = 10 characters.
    std::size_t pathLength = cursor.folderLength + 1 + nameLength;
    if (!fits(pathLength, outCapacity)) {
        cursor.done = true;
        return false;
    }
    std::memcpy(out, cursor.buffer, cursor.folderLength);
    out[cursor.folderLength] = separator;
    std::memcpy(out + cursor.folderLength + 1, cursor.buffer + cursor.position, nameLength);
    out[pathLength] = '\0';
    // Steps over the name and its NUL to the next name.
    cursor.position += nameLength + 1;
    return true;
}

bool loadSelectedFile(AnalysisState& state, MessageOwner owner, const char* path) {
    if (setDataFilePath(state, path)) return loadDataFile(state, owner).kind == FileErrorKind::none;
    // The reader's own words for a file it cannot open, with the whole path that was chosen
    // and the reason under it.
    const FileRefusal refusal = cannotOpenRefusal(RefusalReason::pathTooLong);
    // The first call, given no room, yields the text's length; the second writes it, with one more
    // byte for the terminator the string keeps.
    std::string text(formatRefusalMessage(nullptr, 0, refusal, path, RefusalWords::withReason), '\0');
    formatRefusalMessage(text.data(), text.size() + 1, refusal, path, RefusalWords::withReason);
    showMessage(owner, text.c_str(), nullptr, MessageIcon::error);
    state.dataValid = 0;
    return false;
}

namespace {

bool isArgumentBlank(char c) { return c == ' ' || c == '\t'; }

// Appends c to out while there is room; counts it either way.
void put(char* out, std::size_t outCapacity, std::size_t& length, char c) {
    // The count goes on past the room, so a cut argument is still read to its end.
    if (length + 1 < outCapacity) out[length] = c;
    ++length;
}

}  // namespace

bool nextArgument(ArgumentCursor& cursor, char* out, std::size_t outCapacity) {
    const char* p = cursor.next;
    while (isArgumentBlank(*p)) ++p;
    // With no room even for a terminator, nothing is copied.
    if (*p == '\0' || outCapacity == 0) {
        cursor.next = p;
        return false;
    }
    std::size_t length = 0;
    bool quoted = false;
    while (*p != '\0' && (quoted || !isArgumentBlank(*p))) {
        std::size_t backslashes = 0;
        while (*p == '\\') {
            ++backslashes;
            ++p;
        }
        if (*p != '"') {
            for (; backslashes > 0; --backslashes) put(out, outCapacity, length, '\\');
            // A blank outside quotes ends the argument and is left for the next call to skip.
            if (*p != '\0' && (quoted || !isArgumentBlank(*p))) put(out, outCapacity, length, *p++);
            continue;
        }
        // Example: two backslashes and a quote give one backslash and open or close quoting; three
        // give one backslash and a literal quote.
        for (std::size_t k = 0; k < backslashes / 2; ++k) put(out, outCapacity, length, '\\');
        ++p;
        if (backslashes % 2 == 1) {
            put(out, outCapacity, length, '"');
        } else if (quoted && *p == '"') {
            put(out, outCapacity, length, '"');
            ++p;
        } else {
            quoted = !quoted;
        }
    }
    // A cut argument ends at the last byte of out.
    out[std::min(length, outCapacity - 1)] = '\0';
    cursor.next = p;
    return true;
}

void loadNamedFiles(AnalysisState& state, MessageOwner owner, const char* arguments,
                    void (*loaded)(const AnalysisState& state)) {
    // As long as any path the kernel accepts, and one more byte to tell a longer one.
    static char path[DATA_FILE_PATH_CAPACITY + 1];
    ArgumentCursor cursor{arguments};
    while (nextArgument(cursor, path, sizeof path)) {
        // Loaded is called only for files that loaded.
        if (loadSelectedFile(state, owner, path) && loaded != nullptr) loaded(state);
    }
}
