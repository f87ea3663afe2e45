// The Open command: the system's Open dialog with multiple selection, then each chosen
// file loaded in the order the dialog lists them.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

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
constexpr char OPEN_FILTERS[] =
    "Data Files\0*.dat\0ImageJ Results Tables\0*.csv;*.txt;*.xls\0Segmented Images\0*.png;*.tif;*.tiff\0";

char initialFolder[INITIAL_FOLDER_CAPACITY];

// The dialog's caption, also the caption of the boxes that say why it failed.
constexpr char OPEN_DIALOG_TITLE[] = "Open a file";

// The file names the dialog returns and the full path of one of them: a folder, the
// separator and a name all come out of the names, so a path always fits in as much room.
// Taken from the heap for each Open and given back after it, as they are large.
struct OpenBuffers {
    std::vector<char> fileNames = std::vector<char>(OPEN_FILE_BUFFER_CAPACITY, '\0');  // no name proposed
    std::vector<char> chosenPath = std::vector<char>(OPEN_FILE_BUFFER_CAPACITY, '\0');
};

// A folder deeper than the buffer cannot be given in part: the dialog then starts where the
// system chooses (no initial folder) instead of in a cut path.
const char* readInitialFolder() {
    DWORD length = GetCurrentDirectoryA(INITIAL_FOLDER_CAPACITY, initialFolder);
    if (length == 0 || length >= INITIAL_FOLDER_CAPACITY) return nullptr;
    return initialFolder;
}

OPENFILENAMEA openDialogSettings(HWND owner, const char* folder, std::vector<char>& fileNames) {
    OPENFILENAMEA settings{};
    settings.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    settings.hwndOwner = owner;
    settings.hInstance = nullptr;
    settings.lpstrFilter = OPEN_FILTERS;
    settings.lpstrCustomFilter = nullptr;
    settings.nMaxCustFilter = 0;
    settings.nFilterIndex = 0;
    settings.lpstrFile = fileNames.data();
    settings.nMaxFile = static_cast<DWORD>(fileNames.size());
    settings.lpstrFileTitle = nullptr;
    settings.nMaxFileTitle = 0;
    settings.lpstrInitialDir = folder;
    settings.lpstrTitle = OPEN_DIALOG_TITLE;
    settings.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT;
    settings.nFileOffset = 0;
    settings.nFileExtension = 0;
    settings.lpstrDefExt = nullptr;
    settings.lCustData = 0;
    settings.lpfnHook = nullptr;
    settings.lpTemplateName = nullptr;
    return settings;
}

// What a failed dialog's error code means to the person, for the box that reports it.
struct DialogErrorWords {
    DWORD error;
    const char* words;
};

constexpr DialogErrorWords DIALOG_ERROR_WORDS[] = {
    {CDERR_DIALOGFAILURE, "the dialog could not be created"},
    {CDERR_STRUCTSIZE, "the program described the dialog wrongly"},
    {CDERR_INITIALIZATION, "the dialog could not start, most often for want of memory"},
    {CDERR_NOTEMPLATE, "a part of the dialog is missing"},
    {CDERR_NOHINSTANCE, "a part of the dialog is missing"},
    {CDERR_LOADSTRFAILURE, "a text of the dialog could not be loaded"},
    {CDERR_FINDRESFAILURE, "a part of the dialog could not be found"},
    {CDERR_LOADRESFAILURE, "a part of the dialog could not be loaded"},
    {CDERR_LOCKRESFAILURE, "a part of the dialog could not be loaded"},
    {CDERR_MEMALLOCFAILURE, "there was not enough memory"},
    {CDERR_MEMLOCKFAILURE, "there was not enough memory"},
    {CDERR_NOHOOK, "the program described the dialog wrongly"},
    {CDERR_REGISTERMSGFAIL, "the dialog could not start"},
    {FNERR_SUBCLASSFAILURE, "there was not enough memory"},
    {FNERR_INVALIDFILENAME, "a file name is not valid"},
};

const char* dialogErrorWords(DWORD error) {
    for (const DialogErrorWords& entry : DIALOG_ERROR_WORDS) {
        if (entry.error == error) return entry.words;
    }
    return "of an error the system did not explain";
}

// A selection of more names than the buffer holds: nothing was read, and the files can
// still be opened in parts, since each Open adds to what was read before.
constexpr char SELECTION_TOO_LARGE_TEXT[] =
    "Too many files were chosen at once: their names need more than 1048576 characters, the most one "
    "Open can take. No file was read.\n"
    "Open them in parts of a few thousand files: each Open adds its files to those read before.";
static_assert(OPEN_FILE_BUFFER_CAPACITY == 1048576, "the text names the capacity");

// The dialog failed for another reason than Cancel or a selection too large: says so, and
// what else can bring the files in.
void reportDialogFailure(HWND owner, DWORD error) {
    if (error == FNERR_BUFFERTOOSMALL) {
        MessageBoxA(owner, SELECTION_TOO_LARGE_TEXT, OPEN_DIALOG_TITLE, MB_OK | MB_ICONWARNING);
        return;
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  "The Open dialog failed: %s (common dialog error 0x%04X). No file was read.\n"
                  "Try Open again. If it keeps failing, start Quorvalen with the files: drop them on its icon, "
                  "or name them after it on a command line.",
                  dialogErrorWords(error), static_cast<unsigned>(error));
    MessageBoxA(owner, text, OPEN_DIALOG_TITLE, MB_OK | MB_ICONERROR);
}

// Every file chosen, dropped or named: a data file as it is, a table or an image converted
// into data files. A file that loads (each part of a large table or image) is added to the
// hydraulics window's sums while its values are at hand.
void loadChosenFile(HWND owner, const char* path) {
    const ConvertedKind* kind = convertedKindOf(path);
    // A path too long to name in a message is refused as a data file's would be.
    if (kind == nullptr || std::strlen(path) >= DATA_FILE_PATH_CAPACITY) {
        if (loadSelectedFile(analysisState, owner, path)) hydraulicsFileLoaded(analysisState);
        return;
    }
    loadConvertedFile(analysisState, owner, path, *kind, askConversionFacts, hydraulicsFileLoaded);
}

}  // namespace

void openDataFiles(HWND owner) {
    OpenBuffers buffers;
    OPENFILENAMEA settings = openDialogSettings(owner, readInitialFolder(), buffers.fileNames);
    if (GetOpenFileNameA(&settings) == 0) {
        // Cancel is a choice and says nothing; any other failure is told.
        const DWORD error = CommDlgExtendedError();
        if (error != 0) reportDialogFailure(owner, error);
        return;
    }
    const OneOpen oneOpen;
    SelectionCursor cursor = beginSelection(buffers.fileNames.data(), buffers.fileNames.size(), settings.nFileOffset);
    while (nextSelectedPath(cursor, FOLDER_SEPARATOR, buffers.chosenPath.data(), buffers.chosenPath.size())) {
        loadChosenFile(owner, buffers.chosenPath.data());
    }
}

// Each path is read whole, whatever its length: one too long for the analysis is then
// refused with its full name, as a chosen one is.
void openDroppedFiles(HWND owner, HDROP drop) {
    UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    const OneOpen oneOpen;
    std::string path;
    for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFileA(drop, i, nullptr, 0);
        path.assign(length, '\0');
        UINT copied = DragQueryFileA(drop, i, path.data(), length + 1);
        path.resize(copied);
        loadChosenFile(owner, path.c_str());
    }
    DragFinish(drop);
    refreshHydraulicsWindow();
}

// Named on the command line, tables and images are converted as chosen ones are.
void openNamedFiles(HWND owner, const char* arguments) {
    const OneOpen oneOpen;
    // As long as any path the kernel accepts, and one more byte to tell a longer one.
    static char path[DATA_FILE_PATH_CAPACITY + 1];
    ArgumentCursor cursor{arguments};
    while (nextArgument(cursor, path, sizeof path)) loadChosenFile(owner, path);
    refreshHydraulicsWindow();
}
