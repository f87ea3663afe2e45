// The settings file: deriving its path from the command line, reading and writing the
// window placement.
#include "shell/settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "core/regular_file.h"
#include "platform/command_line.h"

namespace {

// The path without the extension of its last component. Both "/" and "\" separate
// folders, so a dot in a folder name never counts; a name's leading dots are part of the
// name, not an extension.
std::string_view withoutExtension(std::string_view path) {
    std::size_t nameStart = path.find_last_of("/\\");
    nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
    std::string_view name = path.substr(nameStart);
    std::size_t firstOfName = name.find_first_not_of('.');
    if (firstOfName == std::string_view::npos) return path;
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot < firstOfName) return path;
    return path.substr(0, nameStart + dot);
}

constexpr std::string_view SETTINGS_EXTENSION = ".ini";

// The installed program's file, under the user's configuration folder.
constexpr std::string_view CONFIG_FILE = "/quorvalen/quorvalen.ini";

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// Writes the parts one after the other into out, terminated; false when they do not fit.
bool joinInto(char* out, std::size_t capacity, std::initializer_list<std::string_view> parts) {
    std::size_t length = 0;
    for (std::string_view part : parts) length += part.size();
    if (length + 1 > capacity) return false;
    char* at = out;
    for (std::string_view part : parts) {
        std::memcpy(at, part.data(), part.size());
        at += part.size();
    }
    *at = '\0';
    return true;
}

// The folder part of a path, "." for a bare name.
std::string_view folderOf(std::string_view path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

// Creates the folders above the configuration folder's file that do not exist yet (the
// quorvalen folder, and the configuration folder itself on a new account), private to the
// user as configuration folders are. Any other path is left alone.
void createConfigFolders(const char* path) {
    std::string_view file(path);
    if (!file.ends_with(CONFIG_FILE)) return;
    char folder[SETTINGS_PATH_CAPACITY];
    if (!joinInto(folder, sizeof folder, {folderOf(file)})) return;
    for (char* p = folder + 1;; ++p) {
        if (*p != '/' && *p != '\0') continue;
        char kept = *p;
        *p = '\0';
        mkdir(folder, 0700);  // an existing folder is fine; a failure shows when the file is opened
        *p = kept;
        if (kept == '\0') return;
    }
}

}  // namespace

bool relocateSettingsPath(char* path, std::size_t capacity, const SettingsEnvironment& environment) {
    if (environment.programFolderWritable) return true;
    char relocated[SETTINGS_PATH_CAPACITY];
    bool named = isAbsolute(environment.xdgConfigHome)
                     ? joinInto(relocated, sizeof relocated, {environment.xdgConfigHome, CONFIG_FILE})
                     : isAbsolute(environment.home) &&
                           joinInto(relocated, sizeof relocated, {environment.home, "/.config", CONFIG_FILE});
    if (!named || std::strlen(relocated) + 1 > capacity) return false;
    std::memcpy(path, relocated, std::strlen(relocated) + 1);
    return true;
}

SettingsEnvironment settingsEnvironmentOf(const char* path) {
    char folder[SETTINGS_PATH_CAPACITY];
    bool writable = joinInto(folder, sizeof folder, {folderOf(path)}) && access(folder, W_OK) == 0;
    return {writable, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")};
}

bool deriveSettingsPath(const char* commandLine, char* out, std::size_t capacity) {
    if (capacity > 0) out[0] = '\0';
    std::string_view program = qv::programPart(commandLine);
    std::size_t nameStart = program.find_last_of("/\\");
    bool namesFile = nameStart == std::string_view::npos ? !program.empty()
                                                         : nameStart + 1 < program.size();
    if (!namesFile) return false;
    std::string_view stem = withoutExtension(program);
    if (stem.size() + SETTINGS_EXTENSION.size() + 1 > capacity) return false;
    std::memcpy(out, stem.data(), stem.size());
    std::memcpy(out + stem.size(), SETTINGS_EXTENSION.data(), SETTINGS_EXTENSION.size());
    out[stem.size() + SETTINGS_EXTENSION.size()] = '\0';
    return true;
}

namespace {

enum class Scan { value, noNumber, outOfRange };

// White space as "%li" skips it in the C locale, whatever locale a desktop set.
bool isCWhiteSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// One "%li" conversion, read character by character so that a value of any length is
// consumed whole without a buffer. Magnitudes beyond 2^31 are only remembered as too large.
// "0x" without a hexadecimal digit after it is a matching failure, as C's scanf defines it.
Scan scanLong(std::FILE* file, int32_t& out) {
    int c = std::fgetc(file);
    while (c != EOF && isCWhiteSpace(c)) c = std::fgetc(file);
    bool negative = c == '-';
    if (c == '+' || c == '-') c = std::fgetc(file);
    int base = 10;
    bool anyDigit = false;
    if (c == '0') {
        anyDigit = true;
        base = 8;
        c = std::fgetc(file);
        if (c == 'x' || c == 'X') {
            base = 16;
            anyDigit = false;
            c = std::fgetc(file);
        }
    }
    constexpr int64_t LIMIT = int64_t{1} << 31;  // magnitude of INT32_MIN
    int64_t magnitude = 0;
    bool tooLarge = false;
    for (; c != EOF && digitValue(c) < base; c = std::fgetc(file)) {
        anyDigit = true;
        magnitude = magnitude * base + digitValue(c);
        if (magnitude > LIMIT) {
            tooLarge = true;
            magnitude = LIMIT + 1;  // stays bounded however many digits follow
        }
    }
    if (c != EOF) std::ungetc(c, file);
    if (!anyDigit) return Scan::noNumber;
    int64_t value = negative ? -magnitude : magnitude;
    if (tooLarge || value > INT32_MAX || value < INT32_MIN) return Scan::outOfRange;
    out = static_cast<int32_t>(value);
    return Scan::value;
}

}  // namespace

bool readPlacement(std::FILE* file, WindowPlacement& out) {
    int32_t values[4] = {};
    for (int32_t& value : values) {
        if (scanLong(file, value) != Scan::value) return false;
    }
    out = {values[0], values[1], values[2], values[3]};
    return true;
}

bool loadPlacementFile(const char* path, WindowPlacement& out) {
    std::FILE* file = openRegularFileForReading(path);
    if (file == nullptr) return false;
    bool ok = readPlacement(file, out);
    std::fclose(file);
    return ok;
}

namespace {

// Longest good second line: four 32-bit values with their signs and three blanks; a
// little room is left for blanks and the CR, and anything longer is refused unread.
constexpr std::size_t WINDOW_LINE_CAPACITY = 96;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// One plain decimal number, as "%ld" writes it: no "+", no leading zeros (which the first
// line's reader would take for octal), within the signed 32-bit range.
bool parseDecimal(std::string_view word, int32_t& out) {
    bool negative = word.starts_with('-');
    std::string_view digits = negative ? word.substr(1) : word;
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return false;
    if (negative && digits == "0") return false;
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int32_t>(value);
    return true;
}

std::string placementLine(const WindowPlacement& p) {
    char line[64];  // four 32-bit values, their signs, three spaces and the line end
    const int length = std::snprintf(line, sizeof line, "%ld %ld %ld %ld\n", static_cast<long>(p.x),
                                     static_cast<long>(p.y), static_cast<long>(p.width), static_cast<long>(p.height));
    return std::string(line, static_cast<std::size_t>(length));
}

// lo <= value <= hi, with lo winning when the span is empty.
int64_t clampLow(int64_t value, int64_t lo, int64_t hi) { return std::max(lo, std::min(value, hi)); }

}  // namespace

bool parseWindowLine(std::string_view line, WindowPlacement& out) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    int32_t values[4] = {};
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        if (isBlank(line[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && !isBlank(line[end])) ++end;
        if (count == 4 || !parseDecimal(line.substr(at, end - at), values[count])) return false;
        ++count;
        at = end;
    }
    if (count != 4 || values[2] <= 0 || values[3] <= 0) return false;
    out = {values[0], values[1], values[2], values[3]};
    return true;
}

bool readSecondPlacement(std::FILE* file, WindowPlacement& out) {
    int c = std::fgetc(file);
    while (c != EOF && c != '\n') c = std::fgetc(file);
    if (c == EOF) return false;
    char line[WINDOW_LINE_CAPACITY];
    std::size_t length = 0;
    for (c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file)) {
        if (length == sizeof line) return false;
        line[length++] = static_cast<char>(c);
    }
    return parseWindowLine(std::string_view(line, length), out);
}

SettingsFile loadSettingsFile(const char* path) {
    SettingsFile settings{};
    std::FILE* file = openRegularFileForReading(path);
    if (file == nullptr) return settings;
    settings.mainLoaded = readPlacement(file, settings.main);
    std::rewind(file);
    settings.hydraulicsLoaded = readSecondPlacement(file, settings.hydraulics);
    std::fclose(file);
    return settings;
}

WriteOutcome savePlacementFile(const char* path, const WindowPlacement& placement,
                               const WindowPlacement* hydraulics) {
    createConfigFolders(path);
    std::string text = placementLine(placement);
    if (hydraulics != nullptr) text += placementLine(*hydraulics);
    // Written beside the old file and renamed over it: a kill or a full disk never
    // leaves an empty settings file that would make the next start forget the window.
    return writeFileWhole(path, text);
}

WindowPlacement clampedToWorkArea(const WindowPlacement& window, const WindowPlacement& workArea) {
    const int64_t width = std::min<int64_t>(window.width, workArea.width);
    const int64_t height = std::min<int64_t>(window.height, workArea.height);
    const int64_t left = clampLow(window.x, workArea.x, int64_t{workArea.x} + workArea.width - width);
    const int64_t top = clampLow(window.y, workArea.y, int64_t{workArea.y} + workArea.height - height);
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(width),
            static_cast<int32_t>(height)};
}

std::string settingsNotSavedText(const char* path, const WriteOutcome& outcome) {
    return std::string("Cannot save the settings file ") + path + ": " + writeFailureText(outcome);
}
