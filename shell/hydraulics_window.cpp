// The hydraulics and classes window: a modeless dialog beside the main window that shows,
// for every conduit loaded since the last Clear, what quorvalen-report --hydraulics and
// --classes print (in the same words and digits), and the class figure it draws.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/analysis_state.h"
#include "core/utf8.h"
#include "figure/class_figure.h"
#include "files/safe_write.h"
#include "hydraulics/area.h"
#include "hydraulics/conduit_rows.h"
#include "hydraulics/hydraulic_sums.h"
#include "summary/conduit_table.h"
#include "summary/hydraulic_text.h"
#include "shell/resource.h"
#include "shell/shell.h"

namespace {

constexpr char DEFAULT_CLASS_WIDTH_TEXT[] = "10";
constexpr char WINDOW_CAPTION[] = "Hydraulics and classes";
constexpr int FIELD_CAPACITY = 64;
constexpr DWORD SAVE_PATH_CAPACITY = 4096;

// The place of the figure in the dialog template, in dialog units (IDC_FIGURE).
constexpr RECT FIGURE_UNITS{6, 172, 206, 312};

// The sums beside the record, as the report keeps them. They follow the kept files only
// when a value drawn from them is shown or saved (see currentSums): an Open while the
// window is closed spends nothing on them, and adding the files in load order gives the
// same sums, to the bit, as adding each while it loaded.
HydraulicSums sums;
std::size_t summedFiles = 0;

// A loaded file as the class table and the per-conduit table need it once the record has
// moved on to other files: its name, its set name, its count of each kind, and its values
// in one block of exactly their size: every circularized diameter in the record's order
// (so that another class width classes them afresh), then the measurements (circle
// diameters; ellipse majors, then minors; rectangle radials, then tangentials). One block
// a file, rather than one growing array of a whole study, is never copied as it grows.
struct KeptFile {
    std::string path;
    std::string setName;
    int32_t count[CONDUIT_KINDS];
    std::vector<float> values;
};

// The files kept since the last Clear are the first keptCount. Clear keeps the records and
// their blocks for the next study to fill again: the memory of a study of thousands of
// files is the process's already, and is not faulted in page by page anew.
std::vector<KeptFile> keptFiles;
std::size_t keptCount = 0;

std::span<const KeptFile> kept() { return {keptFiles.data(), keptCount}; }

// What the person asked for: the class width and the image area, as last applied.
double classWidth = 10.0;
HydraulicSettings settings = WATER_AT_20C;

HWND dialog = nullptr;
FigurePixels picture{0, 0, {}};
RECT pictureRect{};

// Where the window last was: read from the settings file at start, taken from the window
// when it closes. Save settings writes it while the window is closed, so that saving the
// main window's place never forgets this one.
bool placeKnown = false;
WindowPlacement lastPlace{};

int32_t conduitCount(const KeptFile& file) { return file.count[0] + file.count[1] + file.count[2]; }

// Keeps what the record holds of the file just loaded, in the file's block (reused when it
// is large enough).
void keepFile(KeptFile& file, const AnalysisState& state) {
    const FileConduits conduits = fileConduitsOf(state);
    file.path.assign(state.dataFilePath, strnlen(state.dataFilePath, DATA_FILE_PATH_CAPACITY));
    file.setName = readableSetName(state);
    for (int k = 0; k < CONDUIT_KINDS; ++k) file.count[k] = conduits.count[k];
    const std::size_t conduitsOfFile = static_cast<std::size_t>(conduitCount(file));
    const int32_t measurements = file.count[0] + 2 * (file.count[1] + file.count[2]);
    file.values.reserve(conduitsOfFile + static_cast<std::size_t>(measurements));
    file.values.assign(conduits.circularized, conduits.circularized + conduitsOfFile);
    for (int k = 0; k < CONDUIT_KINDS; ++k) {
        for (const float* values : {conduits.first[k], conduits.second[k]})
            if (values != nullptr) file.values.insert(file.values.end(), values, values + conduits.count[k]);
    }
}

// The kept file's conduits, laid out as the record's are.
FileConduits conduitsOf(const KeptFile& file) {
    FileConduits conduits{{}, {}, {}, file.values.data()};
    const float* at = file.values.data() + conduitCount(file);
    for (int k = 0; k < CONDUIT_KINDS; ++k) {
        conduits.count[k] = file.count[k];
        conduits.first[k] = at;
        at += file.count[k];
        if (static_cast<ConduitKind>(k) == ConduitKind::circle) continue;
        conduits.second[k] = at;
        at += file.count[k];
    }
    return conduits;
}

// The per-conduit table of every file loaded since the last Clear, in load order.
std::string perConduitText() {
    std::string text = perConduitHeaderText();
    for (const KeptFile& file : kept()) {
        const FileConduits conduits = conduitsOf(file);
        for (int32_t i = 0; i < conduitCount(file); ++i) appendPerConduitLine(text, file.path, file.setName, conduitRow(conduits, i));
    }
    return text;
}

// The set name every loaded file shares, else the number of files loaded.
std::string figureTitleText() {
    const std::span<const KeptFile> files = kept();
    bool oneName = !files.empty() && !files.front().setName.empty();
    for (const KeptFile& file : files) oneName = oneName && file.setName == files.front().setName;
    if (oneName) return utf8Text(files.front().setName);
    return std::to_string(files.size()) + (files.size() == 1 ? " file" : " files");
}

// The sums with every kept file added.
const HydraulicSums& currentSums() {
    for (; summedFiles < keptCount; ++summedFiles) {
        const KeptFile& file = keptFiles[summedFiles];
        addDiametersToHydraulicSums(sums, file.values.data(), conduitCount(file));
    }
    return sums;
}

// Another class width: the sums begin again and follow the kept files afresh.
void resetSums() {
    resetHydraulicSums(sums, classWidth);
    summedFiles = 0;
}

// A multi-line edit control breaks its lines at "\r\n".
std::string editLines(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

bool hasResults() { return analysisState.dataValid == 1 && keptCount > 0; }

std::string summaryText() {
    if (!hasResults()) return "No results: open data files.";
    const HydraulicSummary summary = summarizeHydraulics(analysisState, currentSums(), settings);
    std::string lines = hydraulicLinesText(summary, settings);
    return "Conduits = " + std::to_string(analysisState.totalElements) + lines;
}

ClassFigure currentFigure() {
    const HydraulicSummary summary = summarizeHydraulics(analysisState, currentSums(), settings);
    return classFigure(currentSums().classes, figureTitleText(), summary.hydraulicDiameter);
}

void renderPicture() {
    pictureRect = FIGURE_UNITS;
    MapDialogRect(dialog, &pictureRect);
    picture = FigurePixels{0, 0, {}};
    if (!hasResults()) return;
    const ClassFigure figure = currentFigure();
    if (figure.classes.empty()) return;
    // The figure keeps its proportions: the area's width decides its height.
    picture = drawClassFigurePixels(figure, pictureRect.right - pictureRect.left);
}

void showValues() {
    if (dialog == nullptr) return;
    SetDlgItemTextA(dialog, IDC_SUMMARY, editLines(summaryText()).c_str());
    SetDlgItemTextA(dialog, IDC_CLASS_TABLE, hasResults() ? editLines(classTableText(currentSums().classes)).c_str() : "");
    renderPicture();
    InvalidateRect(dialog, &pictureRect, TRUE);
}

void warn(const char* text) { MessageBoxA(dialog, text, WINDOW_CAPTION, MB_OK | MB_ICONWARNING); }

// Enter or Apply: the class width (micrometres, above 0) and the image area (empty for
// none) are read; a value that cannot be used is said and the old one kept.
void applyFields() {
    char text[FIELD_CAPACITY];
    GetDlgItemTextA(dialog, IDC_CLASS_WIDTH, text, sizeof text);
    char* end = nullptr;
    const double width = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(width) || width <= 0.0) {
        warn("The class width must be a number of micrometres above 0.");
        return;
    }
    GetDlgItemTextA(dialog, IDC_AREA, text, sizeof text);
    HydraulicSettings wanted = WATER_AT_20C;
    if (text[0] != '\0') {
        Area area{};
        if (parseArea(text, area) != AreaProblem::none) {
            const std::string message = std::string("The image area needs a number above 0 and a unit: ") +
                                        AREA_UNITS_TEXT + ", e.g. 1.5 mm2.";
            warn(message.c_str());
            return;
        }
        wanted.areaSquareMetres = area.squareMetres;
        wanted.areaSquareMillimetres = area.squareMillimetres;
    }
    settings = wanted;
    if (width != classWidth) {
        classWidth = width;
        resetSums();
    }
    showValues();
}

// The Save dialog for one kind of file; false when cancelled. The filter chosen last, from
// 1, goes to filterIndex when one is asked for.
bool chooseSavePath(const char* filter, const char* extension, const char* title, char* path,
                    DWORD* filterIndex = nullptr) {
    path[0] = '\0';
    OPENFILENAMEA save{};
    save.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    save.hwndOwner = dialog;
    save.lpstrFilter = filter;
    save.lpstrFile = path;
    save.nMaxFile = SAVE_PATH_CAPACITY;
    save.lpstrTitle = title;
    save.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    save.lpstrDefExt = extension;
    if (GetSaveFileNameA(&save) == FALSE) return false;
    if (filterIndex != nullptr) *filterIndex = save.nFilterIndex;
    return true;
}

void saveFigure() {
    static char path[SAVE_PATH_CAPACITY];
    const ClassFigure figure = currentFigure();
    if (!hasResults() || figure.classes.empty()) {
        warn("There is no figure to save: no conduit with a finite, positive diameter is loaded.");
        return;
    }
    if (!chooseSavePath("PNG image\0*.png\0SVG drawing\0*.svg\0PDF document\0*.pdf\0", "png", "Save figure", path))
        return;
    FigureFormat format{};
    if (!figureFormatOf(path, format)) {
        warn("A figure is saved as .png, .svg or .pdf.");
        return;
    }
    const std::string problem = writeClassFigure(path, format, figure);
    if (!problem.empty()) warn(("The figure could not be written: " + problem).c_str());
}

// The tables Save table offers, in the order of its dialog's filters.
struct TableChoice {
    const char* name;  // in "The ... could not be written"
    std::string (*text)();
};

constexpr TableChoice TABLE_CHOICES[] = {
    {"class table", [] { return classTableText(currentSums().classes); }},
    {"per-conduit table", perConduitText},
};

void saveTable() {
    static char path[SAVE_PATH_CAPACITY];
    if (!hasResults()) {
        warn("There is no table to save: no file is loaded.");
        return;
    }
    DWORD filterIndex = 0;
    if (!chooseSavePath("Class table (CSV)\0*.csv\0Every conduit (CSV)\0*.csv\0", "csv", "Save table", path,
                        &filterIndex))
        return;
    // The filter the person left chosen says which table: the first one unless they chose another.
    const TableChoice& choice = filterIndex == 2 ? TABLE_CHOICES[1] : TABLE_CHOICES[0];
    const WriteOutcome outcome = writeFileWhole(path, choice.text());
    if (!outcome) warn(("The " + std::string(choice.name) + " could not be written: " + writeFailureText(outcome)).c_str());
}

void paintPicture() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    if (!picture.pixels.empty() && picture.height <= pictureRect.bottom - pictureRect.top) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = picture.width;
        info.bmiHeader.biHeight = -picture.height;  // rows from the top
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        StretchDIBits(dc, pictureRect.left, pictureRect.top, picture.width, picture.height, 0, 0, picture.width,
                      picture.height, picture.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }
    EndPaint(dialog, &paint);
}

// right - left as Windows computes it, wrapped to 32 bits.
int32_t extent(LONG low, LONG high) {
    return static_cast<int32_t>(static_cast<int64_t>(high) - static_cast<int64_t>(low));
}

WindowPlacement placementOf(const RECT& r) { return {r.left, r.top, extent(r.left, r.right), extent(r.top, r.bottom)}; }

void rememberPlace() {
    RECT outer{};
    if (dialog == nullptr || !GetWindowRect(dialog, &outer)) return;
    lastPlace = placementOf(outer);
    placeKnown = true;
}

// The remembered place, moved into the work area of the monitor nearest to it: a monitor
// unplugged since, or a changed screen size, never opens the window where no one sees it.
// The window has no sizing frame, so it keeps the size of its contents, which follows the
// desktop's font; the remembered size only decides which monitor it belongs to.
void moveToRememberedPlace(HWND window) {
    RECT outer{};
    if (!placeKnown || !GetWindowRect(window, &outer)) return;
    // A place near the end of 32 bits stops there rather than wrapping round to the far side.
    const auto farEdge = [](int32_t low, int32_t size) {
        return static_cast<LONG>(std::min<int64_t>(int64_t{low} + size, INT32_MAX));
    };
    const RECT remembered{lastPlace.x, lastPlace.y, farEdge(lastPlace.x, lastPlace.width),
                          farEdge(lastPlace.y, lastPlace.height)};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromRect(&remembered, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const WindowPlacement own{lastPlace.x, lastPlace.y, extent(outer.left, outer.right), extent(outer.top, outer.bottom)};
    const WindowPlacement place = clampedToWorkArea(own, placementOf(monitor.rcWork));
    SetWindowPos(window, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void closeWindow() {
    rememberPlace();
    DestroyWindow(dialog);
    dialog = nullptr;
}

struct ButtonHandler {
    WORD id;
    void (*handle)();
};

constexpr ButtonHandler BUTTON_HANDLERS[] = {
    {IDOK, applyFields},
    {IDCANCEL, closeWindow},
    {IDC_SAVE_FIGURE, saveFigure},
    {IDC_SAVE_TABLE, saveTable},
};

INT_PTR onCommand(WPARAM wParam) {
    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
    for (const ButtonHandler& handler : BUTTON_HANDLERS) {
        if (handler.id == LOWORD(wParam)) {
            handler.handle();
            return TRUE;
        }
    }
    return FALSE;
}

INT_PTR CALLBACK hydraulicsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        dialog = window;
        moveToRememberedPlace(window);  // before the dialog is first shown: it never jumps
        SetDlgItemTextA(window, IDC_CLASS_WIDTH, DEFAULT_CLASS_WIDTH_TEXT);
        showValues();
        return TRUE;
    case WM_COMMAND: return onCommand(wParam);
    case WM_PAINT: paintPicture(); return TRUE;
    default: return FALSE;
    }
}

}  // namespace

void openHydraulicsWindow(HWND owner) {
    if (dialog != nullptr) {
        SetForegroundWindow(dialog);
        return;
    }
    CreateDialogParamA(appInstance, MAKEINTRESOURCEA(IDD_HYDRAULICS), owner, hydraulicsDialogProc, 0);
}

bool isHydraulicsDialogMessage(MSG* message) { return dialog != nullptr && IsDialogMessageA(dialog, message) != FALSE; }

void hydraulicsFileLoaded(const AnalysisState& state) {
    if (keptCount == keptFiles.size()) keptFiles.emplace_back();
    keepFile(keptFiles[keptCount], state);
    ++keptCount;
}

void clearHydraulics() {
    resetSums();
    keptCount = 0;
}

void refreshHydraulicsWindow() { showValues(); }

void rememberHydraulicsPlacement(const WindowPlacement& place) {
    lastPlace = place;
    placeKnown = true;
}

bool hydraulicsPlacementToSave(WindowPlacement& out) {
    rememberPlace();
    if (placeKnown) out = lastPlace;
    return placeKnown;
}
