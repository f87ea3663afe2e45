// The settings file: the main window's outer rectangle, kept beside the program as
// "<program>.ini" and restored at the next start, and on a second line the hydraulics
// window's. Platform-free, so it can be tested alone.
//
// The file's first line is the main window's "left top width height", as every earlier
// version wrote and read it; a reader of those versions stops after the fourth value, so
// the second line, the hydraulics window's outer rectangle in the same four plain decimal
// numbers, never disturbs it:
//   30 40 708 548
//   750 40 672 687
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "files/safe_write.h"

// The main window's outer rectangle in screen pixels, as stored and as passed to window
// creation. Signed 32-bit, as LONG is on every Windows target.
struct WindowPlacement {
    int32_t x;       // left edge
    int32_t y;       // top edge
    int32_t width;   // outer width
    int32_t height;  // outer height
};

// Room for the settings path and its terminator: the longest path Linux accepts (PATH_MAX);
// a longer derived path is refused and no settings are read or written.
inline constexpr std::size_t SETTINGS_PATH_CAPACITY = 4096;

// Derives the settings path from the process's command line: the program's path is its
// first token, read as Windows reads it (from an opening double quote to the closing one,
// else up to the first space or tab), and the extension of its last component is replaced
// by ".ini" (appended where the name has none). Dots in folder names and anything in the
// arguments play no part. Writes the path and its terminator into out; returns false, with
// out empty, when the command line names no program or the path does not fit in capacity.
bool deriveSettingsPath(const char* commandLine, char* out, std::size_t capacity);

// Where the settings of an installed program go. A program run from a folder the user may
// write (a build tree, a portable copy) keeps its settings file beside itself; one
// installed where the user may not write (/usr/bin) would fail to save every time, so its
// file is "quorvalen.ini" in the user's configuration folder: $XDG_CONFIG_HOME/quorvalen,
// or ~/.config/quorvalen when that is unset or not an absolute path.
struct SettingsEnvironment {
    bool programFolderWritable;
    const char* xdgConfigHome;  // null when unset
    const char* home;           // null when unset
};

// Replaces path (derived beside the program) with the configuration folder's file when
// the environment says so. Returns false, leaving path as it was, when no such file can
// be named (no usable folder, or the path does not fit in capacity).
bool relocateSettingsPath(char* path, std::size_t capacity, const SettingsEnvironment& environment);

// The environment of this process: whether the folder of path is writable by this user,
// and the two variables.
SettingsEnvironment settingsEnvironmentOf(const char* path);

// Reads the four values left, top, width, height as "%li %li %li %li" reads them: white
// space skipped before each; an optional sign; hexadecimal after "0x" or "0X", octal after
// a leading "0", else decimal; whatever follows the fourth value is ignored. Returns false
// when fewer than four values could be read or one lies outside the signed 32-bit range
// of a Windows long; out is written only on success.
bool readPlacement(std::FILE* file, WindowPlacement& out);

// Opens path and reads the placement from it; false when the file cannot be opened or
// does not hold four good values.
bool loadPlacementFile(const char* path, WindowPlacement& out);

// The second line's rectangle, read strictly, since nothing older ever wrote one: four
// whole numbers in plain decimal ("0" or a first digit other than 0, "-" before a
// negative one) within the signed 32-bit range, separated by blanks, nothing else on the
// line but blanks and a CR before its LF; the width and height above 0. False otherwise,
// with out untouched.
bool parseWindowLine(std::string_view line, WindowPlacement& out);

// Reads the file's second line (after the first LF) with parseWindowLine; false when there
// is none or it is not good. A line longer than any good one is not good.
bool readSecondPlacement(std::FILE* file, WindowPlacement& out);

// What the settings file holds: each rectangle with whether it was read.
struct SettingsFile {
    bool mainLoaded;
    WindowPlacement main;        // line 1, read by readPlacement
    bool hydraulicsLoaded;
    WindowPlacement hydraulics;  // line 2, read by readSecondPlacement
};

// Opens path and reads both lines, each on its own: a bad second line leaves the first's
// reading as it is, and the other way round. Nothing is loaded when the file cannot be opened.
SettingsFile loadSettingsFile(const char* path);

// Replaces the file at path with the line "left top width height" in plain decimal and,
// when hydraulics is given, the hydraulics window's on a second line, whole or not at all.
// A missing configuration folder (quorvalen/ under the user's configuration folder) is
// created first. Says which file could not be written and why.
WriteOutcome savePlacementFile(const char* path, const WindowPlacement& placement,
                               const WindowPlacement* hydraulics = nullptr);

// Where a window of the given place and size opens so that all of it lies in the work
// area, or as much as fits: the size shrinks to the work area's, then the window moves
// in, its top-left corner last so that its caption stays in reach. Both are x, y, width,
// height; the work area's size is above 0.
WindowPlacement clampedToWorkArea(const WindowPlacement& window, const WindowPlacement& workArea);

// The one text that tells the user Save settings could not write the file: its path and
// the reason, as the system words it.
std::string settingsNotSavedText(const char* path, const WriteOutcome& outcome);
