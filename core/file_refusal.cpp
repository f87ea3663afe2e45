// The words of a refusal: the window's two texts and the longer reason, built from the
// record the reader hands up. Every text is written within the caller's buffer.
#include "core/file_refusal.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/analysis_state.h"

namespace {

// Text into a caller's buffer, as snprintf does: all of it is counted, what fits is kept.
struct TextOut {
    // The caller's buffer; one byte of it is always kept back for the terminator that finish
    // writes.
    char* out;
    std::size_t capacity;
    // Length of all text put so far, including what did not fit, so it can exceed capacity and is
    // what the format functions return.
    std::size_t length;
};

// Copies only while room is left before the terminator's byte, but always counts the whole part.
// With capacity 8, length 5 and part "abcd": room is 2, "ab" is copied and length becomes 9. With
// capacity 0 nothing is ever written.
void put(TextOut& text, std::string_view part) {
    if (text.length + 1 < text.capacity) {
        const std::size_t room = text.capacity - 1 - text.length;
        std::memcpy(text.out + text.length, part.data(), std::min(room, part.size()));
    }
    text.length += part.size();
}

void putNumber(TextOut& text, long long value) {
    char digits[24];
    // 24 bytes hold any long long: at most 19 digits and a sign.
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    put(text, std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
}

std::size_t finish(TextOut& text) {
    // The terminator goes after the kept text, or in the last byte when the text was cut. Capacity
    // 0 leaves the buffer untouched.
    if (text.capacity > 0) text.out[std::min(text.length, text.capacity - 1)] = '\0';
    return text.length;
}

std::string_view foundWord(const FileRefusal& refusal) { return {refusal.found, refusal.foundLength}; }

// The word in double quotes; bytes that a terminal would act on are written as \xNN.
void putFound(TextOut& text, const FileRefusal& refusal) {
    static constexpr char HEX[] = "0123456789abcdef";
    put(text, "\"");
    for (const char c : foundWord(refusal)) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes and DEL are written as \xNN, so a tab shows as \x09. Bytes from 0x80 up
        // pass unchanged.
        if (byte < 0x20 || byte == 0x7F) {
            const char escaped[] = {'\\', 'x', HEX[byte >> 4], HEX[byte & 0xF]};
            put(text, std::string_view(escaped, sizeof escaped));
        } else {
            // A quote or backslash inside the word is escaped, so the closing quote stays
            // unambiguous.
            if (c == '"' || c == '\\') put(text, "\\");
            put(text, std::string_view(&c, 1));
        }
    }
    // A cut word ends with "..." inside the closing quote.
    put(text, refusal.foundCut ? "...\"" : "\"");
}

// ---------------------------------------------------------------- hints on a word

std::string_view withoutSign(std::string_view word) {
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) word.remove_prefix(1);
    return word;
}

bool startsWithLetters(std::string_view word, std::string_view lowerCase) {
    if (word.size() < lowerCase.size()) return false;
    for (std::size_t i = 0; i < lowerCase.size(); ++i) {
        // OR with 0x20 folds ASCII capitals to lower case, so lowerCase must be given in lower
        // case. Digits already carry that bit and compare unchanged.
        if ((word[i] | 0x20) != lowerCase[i]) return false;
    }
    return true;
}

bool hasComma(std::string_view word) { return word.find(',') != std::string_view::npos; }

bool isInfinityOrNaN(std::string_view word) {
    // Matches by prefix, so "inf", "-Infinity" and "NaN" all apply.
    return startsWithLetters(withoutSign(word), "inf") || startsWithLetters(withoutSign(word), "nan");
}

// "0x10" and "-0X1p3" both apply.
bool isHexadecimal(std::string_view word) { return startsWithLetters(withoutSign(word), "0x"); }

// "28e", "2.8e+": a mantissa and an exponent mark with no digits after it.
bool hasBareExponent(std::string_view word) {
    // A trailing exponent sign is dropped first, so "2.8e+" is tested as "2.8e".
    if (!word.empty() && (word.back() == '+' || word.back() == '-')) word.remove_suffix(1);
    if (word.size() < 2 || (word.back() | 0x20) != 'e') return false;
    const char before = word[word.size() - 2];
    // The mark must follow a digit or a point: "28e" and "1.e" apply, "abe" does not.
    return (before >= '0' && before <= '9') || before == '.';
}

// What a user most likely meant, for a word that is not a number; the first that applies.
struct FoundHint {
    bool (*applies)(std::string_view word);
    const char* hint;
};

// The first row that applies wins, so a word such as "1,5e" gets the comma hint rather than the
// exponent one.
constexpr FoundHint FOUND_HINTS[] = {
    {hasComma, " (a decimal comma? numbers use a point)"},
    {isInfinityOrNaN, " (infinity and NaN are not measurements)"},
    {isHexadecimal, " (hexadecimal numbers are not read)"},
    {hasBareExponent, " (an exponent needs digits, as in 1e-6)"},
};

// Adds at most one hint, and nothing when no row applies.
void putHint(TextOut& text, const FileRefusal& refusal) {
    for (const FoundHint& hint : FOUND_HINTS) {
        if (hint.applies(foundWord(refusal))) {
            put(text, hint.hint);
            return;
        }
    }
}

// ---------------------------------------------------------------- the reasons

// The words for the items of a section (indexed by DataItem).
struct ItemWords {
    const char* count;
    const char* value;
    const char* values;
    const char* shape;
    const char* shapes;
    int valuesPerShape;
};

// The rows must stay in DataItem's order, because wordsFor indexes them by the item's value.
// Ellipses and rectangles have two values per shape.
constexpr ItemWords ITEM_WORDS[] = {
    {"", "", "", "", "", 0},                     // setName
    {"", "scale factor", "", "", "", 1},         // scaleFactor
    {"the number of circles", "diameter", "diameters", "circle", "circles", 1},
    {"the number of ellipses", "axis", "axes", "ellipse", "ellipses", 2},
    {"the number of rectangles", "side", "sides", "rectangle", "rectangles", 2},
};

const ItemWords& wordsFor(const FileRefusal& refusal) { return ITEM_WORDS[static_cast<int>(refusal.item)]; }

void putCountRange(TextOut& text) {
    put(text, "from 0 to ");
    putNumber(text, MAX_SHAPES_PER_KIND);
}

void writeNotANumber(TextOut& text, const FileRefusal& refusal) {
    // The scale factor names itself; every other item is just "a number".
    put(text, refusal.item == DataItem::scaleFactor ? "expected the scale factor, a number, found " : "expected a number, found ");
    putFound(text, refusal);
    putHint(text, refusal);
}

void writeScaleFactorAboveOne(TextOut& text, const FileRefusal& refusal) {
    put(text, "the scale factor ");
    putFound(text, refusal);
    put(text, " is above 1: it converts the measurements to metres (0.000001 for micrometres) and must not exceed 1");
}

void writeNotACount(TextOut& text, const FileRefusal& refusal) {
    put(text, "expected ");
    put(text, wordsFor(refusal).count);
    put(text, ", a whole number ");
    putCountRange(text);
    put(text, ", found ");
    putFound(text, refusal);
    putHint(text, refusal);
}

void writeCountOutOfRange(TextOut& text, const FileRefusal& refusal) {
    // No hint follows here: the word is a number, only out of range.
    put(text, wordsFor(refusal).count);
    put(text, " must be ");
    putCountRange(text);
    put(text, ", found ");
    putFound(text, refusal);
}

void writeCountMissing(TextOut& text, const FileRefusal& refusal) {
    put(text, "the file ends where ");
    put(text, wordsFor(refusal).count);
    put(text, " should be");
}

// "the count promised 2 diameters, 1 found"; for pairs "1 ellipse (2 axes), 1 found".
void writeValuesMissing(TextOut& text, const FileRefusal& refusal) {
    // For circles promised 2 with 1 read: "the file ends early: the count promised 2 diameters, 1
    // found". valuesFound counts values, not shapes.
    const ItemWords& words = wordsFor(refusal);
    const bool one = refusal.shapesPromised == 1;
    put(text, "the file ends early: the count promised ");
    putNumber(text, refusal.shapesPromised);
    put(text, " ");
    if (words.valuesPerShape == 1) {
        put(text, one ? words.value : words.values);
    } else {
        put(text, one ? words.shape : words.shapes);
        put(text, " (");
        // Widened to long long, so the count times two cannot overflow 32 bits.
        putNumber(text, static_cast<long long>(refusal.shapesPromised) * words.valuesPerShape);
        put(text, " ");
        put(text, words.values);
        put(text, ")");
    }
    put(text, ", ");
    putNumber(text, refusal.valuesFound);
    put(text, " found");
}

void writePathTooLong(TextOut& text, const FileRefusal&) {
    put(text, "the path is too long: at most ");
    // The limit excludes the terminator.
    putNumber(text, DATA_FILE_PATH_CAPACITY - 1);
    put(text, " bytes, and 255 for each name in it");
}

using ReasonWriter = void (*)(TextOut& text, const FileRefusal& refusal);

struct ReasonWords {
    RefusalReason reason;
    const char* text;     // the whole reason, when it has no parts of the file in it
    ReasonWriter write;   // otherwise
};

// Each row has either a fixed text or a writer. putReason matches rows by their reason field, not
// by position.
constexpr ReasonWords REASON_WORDS[] = {
    {RefusalReason::none, "", nullptr},
    {RefusalReason::missing, "no such file", nullptr},
    {RefusalReason::noPermission, "no permission to read it", nullptr},
    {RefusalReason::folder, "it is a folder", nullptr},
    {RefusalReason::notRegularFile, "it is not a regular file (a pipe or a device is never read)", nullptr},
    {RefusalReason::pathTooLong, nullptr, writePathTooLong},
    {RefusalReason::openFailed, "the system cannot open it", nullptr},
    {RefusalReason::unreadable, "it cannot be read", nullptr},
    {RefusalReason::emptyFile, "the file is empty; it should begin with the set name", nullptr},
    {RefusalReason::setNameOnly, "the file ends after the set name; the scale factor should follow", nullptr},
    {RefusalReason::notANumber, nullptr, writeNotANumber},
    {RefusalReason::scaleFactorAboveOne, nullptr, writeScaleFactorAboveOne},
    {RefusalReason::notACount, nullptr, writeNotACount},
    {RefusalReason::countOutOfRange, nullptr, writeCountOutOfRange},
    {RefusalReason::countMissing, nullptr, writeCountMissing},
    {RefusalReason::valuesMissing, nullptr, writeValuesMissing},
};

// Looks at every row and writes each one whose reason matches. A reason with no row writes
// nothing, and none writes the empty text.
void putReason(TextOut& text, const FileRefusal& refusal) {
    for (const ReasonWords& words : REASON_WORDS) {
        if (words.reason != refusal.reason) continue;
        if (words.write != nullptr) {
            words.write(text, refusal);
        } else {
            put(text, words.text);
        }
    }
}

}  // namespace

FileRefusal cannotOpenRefusal(RefusalReason reason) {
    // Value-initialised, so line is 0, item is setName and the found word and counts are empty.
    FileRefusal refusal{};
    refusal.kind = FileErrorKind::cannotOpen;
    refusal.reason = reason;
    return refusal;
}

std::size_t formatRefusalMessage(char* out, std::size_t capacity, const FileRefusal& refusal, std::string_view path,
                                 RefusalWords words) {
    TextOut text{out, capacity, 0};
    // Every kind other than cannotOpen, none included, takes the data-file wording with a line
    // number.
    put(text, refusal.kind == FileErrorKind::cannotOpen ? "Cannot find file " : "Data file ");
    put(text, path);
    if (refusal.kind != FileErrorKind::cannotOpen) {
        put(text, ", line ");
        putNumber(text, refusal.line);
    }
    if (words == RefusalWords::withReason && refusal.reason != RefusalReason::none) {
        put(text, "\n");
        putReason(text, refusal);
    }
    return finish(text);
}

std::size_t formatRefusalReason(char* out, std::size_t capacity, const FileRefusal& refusal) {
    // The reason alone, without the first line; the text is empty for reason none.
    TextOut text{out, capacity, 0};
    putReason(text, refusal);
    return finish(text);
}
