// The Open command: the system's Open dialog with multiple selection, then each chosen
// file loaded in the order the dialog lists them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "core/analysis_state.h"
#include "shell/converted_files.h"
#include "shell/open_selection.h"
#include "shell/shell.h"

namespace {

// The folder the dialog starts in: the process's current folder, read afresh every time,
// so the next Open starts where the dialog last left the current folder.
constexpr DWORD INITIAL_FOLDER_CAPACITY = 260;

// Pairs of description and pattern, the data files first (the filter that applies); the
// literal's own terminator is the empty entry that ends the list.
constexpr char OPEN_FILTERS[] = "Data Files\0*.dat\0ImageJ Results Tables\0*.csv;*.txt;*.xls\0";

char fileNames[OPEN_FILE_BUFFER_CAPACITY];
char initialFolder[INITIAL_FOLDER_CAPACITY];
// A folder, the separator and a name all come out of fileNames, so they always fit here.
char chosenPath[OPEN_FILE_BUFFER_CAPACITY];

// A folder deeper than the buffer cannot be given in part: the dialog then starts where the
// system chooses (no initial folder) instead of in a cut path.
const char* readInitialFolder() {
    DWORD length = GetCurrentDirectoryA(INITIAL_FOLDER_CAPACITY, initialFolder);
    if (length == 0 || length >= INITIAL_FOLDER_CAPACITY) return nullptr;
    return initialFolder;
}

OPENFILENAMEA openDialogSettings(HWND owner, const char* folder) {
    OPENFILENAMEA settings{};
    settings.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    settings.hwndOwner = owner;
    settings.hInstance = nullptr;
    settings.lpstrFilter = OPEN_FILTERS;
    settings.lpstrCustomFilter = nullptr;
    settings.nMaxCustFilter = 0;
    settings.nFilterIndex = 0;
    settings.lpstrFile = fileNames;
    settings.nMaxFile = OPEN_FILE_BUFFER_CAPACITY;
    settings.lpstrFileTitle = nullptr;
    settings.nMaxFileTitle = 0;
    settings.lpstrInitialDir = folder;
    settings.lpstrTitle = "Open a file";
    settings.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT;
    settings.nFileOffset = 0;
    settings.nFileExtension = 0;
    settings.lpstrDefExt = nullptr;
    settings.lCustData = 0;
    settings.lpfnHook = nullptr;
    settings.lpTemplateName = nullptr;
    return settings;
}

// A table does not say the unit of its lengths: the person is asked, with micrometres (the
// unit of a calibrated micrograph) proposed. Cancel leaves the file unloaded.
bool askTableUnit(MessageOwner owner, const char* path, ConversionFacts& facts) {
    static char question[DATA_FILE_PATH_CAPACITY + 160];
    std::snprintf(question, sizeof question,
                  "%s does not say the unit of its lengths.\nRead them as micrometres?", path);
    if (MessageBoxA(static_cast<HWND>(owner), question, "Unit", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
    facts.scaleFactor = "0.000001";
    return true;
}

// Every file chosen or dropped: a data file as it is, a table converted into data files.
void loadChosenFile(HWND owner, const char* path) {
    const ConvertedKind* kind = convertedKindOf(path);
    // A path too long to name in a message is refused as a data file's would be.
    if (kind == nullptr || std::strlen(path) >= DATA_FILE_PATH_CAPACITY) {
        loadSelectedFile(analysisState, owner, path);
        return;
    }
    loadConvertedFile(analysisState, owner, path, *kind, askTableUnit);
}

}  // namespace

void openDataFiles(HWND owner) {
    std::fill(std::begin(fileNames), std::end(fileNames), '\0');  // no file name is proposed
    OPENFILENAMEA settings = openDialogSettings(owner, readInitialFolder());
    // Cancelled, or the selection did not fit: nothing is loaded and nothing is said.
    if (GetOpenFileNameA(&settings) == 0) return;
    SelectionCursor cursor = beginSelection(fileNames, sizeof fileNames, settings.nFileOffset);
    while (nextSelectedPath(cursor, FOLDER_SEPARATOR, chosenPath, sizeof chosenPath)) {
        loadChosenFile(owner, chosenPath);
    }
}

// Each path is read whole, whatever its length: one too long for the analysis is then
// refused with its full name, as a chosen one is.
void openDroppedFiles(HWND owner, HDROP drop) {
    UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    std::string path;
    for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFileA(drop, i, nullptr, 0);
        path.assign(length, '\0');
        UINT copied = DragQueryFileA(drop, i, path.data(), length + 1);
        path.resize(copied);
        loadChosenFile(owner, path.c_str());
    }
    DragFinish(drop);
}

void openNamedFiles(HWND owner, const char* arguments) { loadNamedFiles(analysisState, owner, arguments); }
