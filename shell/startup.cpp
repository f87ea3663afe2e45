// Program start-up and its process-wide values: the strings, the window class, the
// settings file, the main window and the message loop.
#include <cstring>
#include <string>
#include <utility>

#include "core/statistics.h"
#include "shell/resource.h"
#include "shell/shell.h"

HINSTANCE appInstance;
char windowTitle[RESOURCE_STRING_CAPACITY];
char className[RESOURCE_STRING_CAPACITY];
char settingsPath[SETTINGS_PATH_CAPACITY];
WindowPlacement windowPlacement;
int placementLoaded;
const char* startupArguments = "";

namespace {

bool oneOpenLoading = false;

// The SaveClip list's note of the Open in progress, held until its files have loaded.
struct HeldNote {
    bool held;
    HWND owner;
    std::string caption;
    UINT icon;
};
HeldNote heldNote{};

// During one Open the SaveClip note waits for the end of it; true when it was held.
bool holdSaveClipNote(HWND owner, const char* text, const char* caption, UINT icon) {
    if (!oneOpenLoading || std::strcmp(text, SAVECLIP_FULL_TEXT) != 0) return false;
    if (!heldNote.held) heldNote = HeldNote{true, owner, caption != nullptr ? caption : "", icon};
    return true;
}

// With these the system chooses the window's position and size itself.
constexpr WindowPlacement DEFAULT_PLACEMENT{CW_USEDEFAULT, 0, CW_USEDEFAULT, 0};

UINT messageBoxIcon(MessageIcon icon) {
    return static_cast<UINT>(icon == MessageIcon::error ? MB_ICONERROR : MB_ICONINFORMATION);
}

// right - left in 32-bit arithmetic as Windows computes it: taken in 64 bits and wrapped,
// so an absurd rectangle cannot overflow a signed int.
int32_t extent(LONG low, LONG high) {
    return static_cast<int32_t>(static_cast<int64_t>(high) - static_cast<int64_t>(low));
}

}  // namespace

OneOpen::OneOpen() {
    oneOpenLoading = true;
    heldNote = HeldNote{};
    beginOpenAnswers();
}

// The page shows every file of the Open first, then the note says that SaveClip holds
// only some of them.
OneOpen::~OneOpen() {
    oneOpenLoading = false;
    if (!heldNote.held) return;
    const HeldNote note = std::exchange(heldNote, HeldNote{});
    InvalidateRect(note.owner, nullptr, TRUE);
    UpdateWindow(note.owner);
    MessageBoxA(note.owner, SAVECLIP_FULL_TEXT, note.caption.empty() ? nullptr : note.caption.c_str(),
                static_cast<UINT>(MB_OK) | note.icon);
}

void showMessageBox(MessageOwner owner, const char* text, const char* caption, MessageIcon icon) {
    const HWND window = static_cast<HWND>(owner);
    if (holdSaveClipNote(window, text, caption, messageBoxIcon(icon))) return;
    MessageBoxA(window, text, caption, static_cast<UINT>(MB_OK) | messageBoxIcon(icon));
}

void loadSettings(const char* commandLine) {
    placementLoaded = 0;
    if (deriveSettingsPath(commandLine, settingsPath, sizeof settingsPath)) {
        // Installed where the user may not write: the user's configuration folder instead.
        // Without one the path stays beside the program, as it always was.
        relocateSettingsPath(settingsPath, sizeof settingsPath, settingsEnvironmentOf(settingsPath));
        const SettingsFile file = loadSettingsFile(settingsPath);
        placementLoaded = file.mainLoaded ? 1 : 0;
        if (file.mainLoaded) windowPlacement = file.main;
        if (file.hydraulicsLoaded) rememberHydraulicsPlacement(file.hydraulics);
    }
    if (placementLoaded == 0) windowPlacement = DEFAULT_PLACEMENT;
}

ATOM registerMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // Every line of the page is placed from the client width, so a change of either
    // dimension repaints the whole client area.
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_QUORVALEN));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszMenuName = MAKEINTRESOURCEA(IDR_MAIN_MENU);
    windowClass.lpszClassName = className;
    windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(IDI_SMALL));
    return RegisterClassExA(&windowClass);
}

int createMainWindow(HINSTANCE instance, int showCommand) {
    appInstance = instance;  // before the window exists: WM_CREATE may already need it
    HWND window = CreateWindowExA(0, className, windowTitle, WS_OVERLAPPEDWINDOW,
                                  windowPlacement.x, windowPlacement.y, windowPlacement.width,
                                  windowPlacement.height, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 0;
    DragAcceptFiles(window, TRUE);  // files dropped from a file manager load as an Open of them
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    // Files given at start ("Open With", a script) are loaded once the window is up, so that
    // their messages have an owner; the page is then repainted as after an Open.
    if (startupArguments[0] != '\0') {
        openNamedFiles(window, startupArguments);
        InvalidateRect(window, nullptr, TRUE);
    }
    return 1;
}

int runMessageLoop(HACCEL accelerators) {
    MSG message{};
    // GetMessageA gives 0 for the quit message and -1 on an error; either ends the loop.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (isHydraulicsDialogMessage(&message)) continue;
        if (TranslateAcceleratorA(message.hwnd, accelerators, &message) == 0) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

namespace {

// The rectangle the next start should open: the window's own, or, while it is minimised,
// the one it will come back to (a minimised window lies parked off-screen, 160 x 28, and
// would open so). On Windows rcNormalPosition counts from the work area, which differs
// from the screen only beside a taskbar at the top or left.
RECT rectangleToSave(HWND window) {
    RECT outer{};
    GetWindowRect(window, &outer);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (GetWindowPlacement(window, &placement) && placement.showCmd == SW_SHOWMINIMIZED) outer = placement.rcNormalPosition;
    return outer;
}

}  // namespace

void saveWindowPlacement(HWND window) {
    RECT outer = rectangleToSave(window);
    // No path could be derived at start-up: there is no file of ours to write.
    if (settingsPath[0] == '\0') return;
    WindowPlacement hydraulics{};
    const bool withHydraulics = hydraulicsPlacementToSave(hydraulics);
    const WriteOutcome outcome = savePlacementFile(
        settingsPath, {outer.left, outer.top, extent(outer.left, outer.right), extent(outer.top, outer.bottom)},
        withHydraulics ? &hydraulics : nullptr);
    if (!outcome) {
        MessageBoxA(window, settingsNotSavedText(settingsPath, outcome).c_str(), nullptr, MB_OK | MB_ICONERROR);
    }
}
