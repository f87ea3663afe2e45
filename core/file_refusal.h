// Why a data file was refused. The reader hands this record up instead of words; the two
// functions below are the one place that turns it into words: the message box's short
// text, and the reason a command line or a script can act on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Which of the window's two messages a refusal shows.
enum class FileErrorKind {
    none = 0,        // not refused
    cannotOpen = 1,  // "Cannot find file %s": missing, unreadable, a folder ...
    badData = 2,     // "Data file %s, line %i": anything wrong after opening
};

// Why, in more detail than the window says.
enum class RefusalReason {
    none,  // no reason known (or not refused)
    // The file cannot be opened.
    missing,
    noPermission,
    folder,
    notRegularFile,  // a FIFO or a device: never read
    pathTooLong,
    openFailed,      // any other failure of the system to open it
    unreadable,      // opened, but the first read failed
    // Something is wrong inside, at a line.
    emptyFile,
    setNameOnly,          // the file ends after its first line
    notANumber,           // a value (the scale factor, a diameter, an axis, a side)
    scaleFactorAboveOne,
    notACount,
    countOutOfRange,      // below 0 or above MAX_SHAPES_PER_KIND
    countMissing,         // the file ends where a count should stand
    valuesMissing,        // the file ends before the values its count promised
};

// The item the reader was at: the scale factor, or the count or a value of a section.
enum class DataItem { setName, scaleFactor, circles, ellipses, rectangles };

// The word quoted from the file: enough to recognise it, cut short beyond.
inline constexpr std::size_t FOUND_TEXT_CAPACITY = 32;

struct FileRefusal {
    FileErrorKind kind;
    RefusalReason reason;
    int line;       // line of the item in the one-item-per-line layout; 0 when not opened
    DataItem item;  // what was expected there
    // The run of non-blank bytes where reading stopped, as found (may hold any byte).
    char found[FOUND_TEXT_CAPACITY];
    std::size_t foundLength;
    bool foundCut;  // the run went on past FOUND_TEXT_CAPACITY bytes
    // valuesMissing: the values of the section read before the file ended, and its count.
    int32_t valuesFound;
    int32_t shapesPromised;
};

// One read without a word to the user: why the file was refused (kind none when it was
// read whole), and how many bytes of setName it wrote, its terminator included (0: none).
// Everything else it wrote follows from the refusal: the reader stores in file order and
// stops at the first problem.
struct FileRead {
    FileRefusal refusal;
    int32_t setNameBytes;
};

// A refusal of a file that cannot be opened, for the reason given.
FileRefusal cannotOpenRefusal(RefusalReason reason);

// How much a refusal's message says: its first line alone, "Cannot find file <path>" or
// "Data file <path>, line <line>" (what a command line prints before the reason, and what
// records keep as the message), or that line with the reason on a second line, as the
// message box shows it so that the person learns what to mend.
enum class RefusalWords { firstLine, withReason };

// The message of a refusal, at the length asked. As snprintf: writes at most capacity
// bytes, always terminated when capacity is not 0, and returns the length of the whole
// text. A refusal with no reason known has its first line alone at either length.
std::size_t formatRefusalMessage(char* out, std::size_t capacity, const FileRefusal& refusal, std::string_view path,
                                 RefusalWords words = RefusalWords::firstLine);

// Room for any reason with its terminator (the longest is about 250 characters).
inline constexpr std::size_t REFUSAL_REASON_CAPACITY = 320;

// Why, in one line, for example: expected a number, found "198,3" (a decimal comma?
// numbers use a point). Empty when no reason is known. As snprintf, like the above.
std::size_t formatRefusalReason(char* out, std::size_t capacity, const FileRefusal& refusal);
