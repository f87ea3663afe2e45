#!/usr/bin/env python3
"""Checks that every include of the source tree points down its floors, or stays on its own.

    scripts/check_floors.py [SOURCE_ROOT]

The table below is the house: which folder stands on which floor and which folders (or
single headers) below it each may include. A folder includes its own files freely. The
platform-free floors also name no desktop's system header. Prints one line per include
that breaks the table and exits 1 when there is any; the build's include directories
already refuse a header of a library that is not linked, and this says which links may be
made at all. ctest runs it as include_floors.
"""
import os
import re
import sys

# folder: (floor, what below it the folder may include). Floor 1 is the ground.
FLOORS = {
    "core": (1, []),
    "cli": (1, []),  # the one command-line parser of every program
    "files": (1, []),  # files written for the user whole or not at all
    "hydraulics": (2, ["core"]),
    "figure": (2, ["core", "files"]),
    "lumen": (2, ["core"]),  # measuring conduits in an image
    # ImageJ's Results tables and the lengths people type, for the importer and the window
    # alike; a length's problem is quoted as the command line quotes a bad value.
    "tables": (2, ["core", "cli"]),
    "view": (2, ["core"]),
    # Our Win32 layer needs of the ground only the UTF-8 helper and the command-line parser.
    "platform": (2, ["core/utf8.h", "cli"]),
    # What the report and the window show of the hydraulics, in one wording.
    "summary": (3, ["core", "hydraulics", "figure", "view"]),
    # The programs, side by side on the top floor: the command-line tools and the window.
    # Neither includes the other; what both need stands below them.
    "tools": (4, ["core", "cli", "files", "hydraulics", "figure", "lumen", "tables", "view", "summary"]),
    # The window opens what the tools read (a Results table, a segmented image's lumina) with
    # the same readers, and shows the hydraulics as the report does. It speaks Win32 through
    # our header alone, never the layer behind it.
    "shell": (4, ["core", "cli", "files", "lumen", "tables", "view", "hydraulics", "figure", "summary",
                  "platform/win32.h", "platform/command_line.h"]),
}

# Folders that are not part of a program and may include any floor.
ABOVE_ALL = {"tests", "bench"}

# Folders that must run on any desktop: no system header of one.
PLATFORM_FREE = {"core", "cli", "files", "hydraulics", "figure", "lumen", "tables", "view", "summary"}
DESKTOP_HEADER = re.compile(
    r"(windows|windef|winbase|wingdi|winuser|commdlg|shellapi|shlobj)\.h$|^(gtk|gdk|glib|X11)/",
    re.IGNORECASE)

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
SKIPPED_TOP = {".git", "examples"}


def table_faults():
    """An entry that names a folder on its own floor or above breaks the table itself."""
    faults = []
    for folder, (floor, allowed) in FLOORS.items():
        for entry in allowed:
            target = entry.split("/")[0]
            if target not in FLOORS or FLOORS[target][0] >= floor:
                faults.append(f"table: {folder} (floor {floor}) may not stand on {entry}")
    return faults


def may_include(folder, path):
    top = path.split("/")[0]
    if top == folder or top not in FLOORS:
        return True  # its own file, or a generated header such as quorvalen_version.h
    return any(path == entry or path.startswith(entry + "/") for entry in FLOORS[folder][1])


def source_files(root):
    for top in sorted(os.listdir(root)):
        if top in SKIPPED_TOP or top.startswith("build") or not os.path.isdir(os.path.join(root, top)):
            continue
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield top, os.path.join(folder, name)


def include_faults(root):
    faults = []
    for top, path in source_files(root):
        if top in ABOVE_ALL:
            continue
        if top not in FLOORS:
            faults.append(f"{os.path.relpath(path, root)}: folder {top}/ has no floor in the table")
            continue
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quote, included = match.groups()
                where = f"{os.path.relpath(path, root)}:{number}"
                if quote == '"' and not may_include(top, included):
                    faults.append(f"{where}: {top}/ (floor {FLOORS[top][0]}) includes {included}")
                elif quote == "<" and top in PLATFORM_FREE and DESKTOP_HEADER.search(included):
                    faults.append(f"{where}: {top}/ is platform-free but includes <{included}>")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = table_faults() + include_faults(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
