// The desktop's bookkeeping behind our Win32 functions: classes, windows, the thread's
// message queue, global memory and the clipboard. Internal to platform/common.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/common/desktop.h"
#include "platform/resource_tables.h"
#include "platform/win32.h"

namespace qv::detail {

struct WindowClass {
    std::string name;
    ATOM atom;
    UINT style;
    WNDPROC proc;
    HBRUSH background;
    WORD menuId;  // 0 for none
    WORD iconId;  // the program's icon groups, 0 for none
    WORD smallIconId;
};

struct Window {
    int number = 0;
    bool alive = false;
    bool destroying = false;
    bool isDialog = false;
    std::string className;
    std::string title;
    DWORD style = 0;
    UINT classStyle = 0;
    WNDPROC proc = nullptr;
    HBRUSH background = nullptr;
    HWND owner = nullptr;
    WORD menuId = 0;
    WORD iconId = 0;
    WORD smallIconId = 0;
    RECT windowRect{};    // outer rectangle in screen pixels
    RECT restoredRect{};  // the outer rectangle to return to after a minimize
    RECT normalRect{};    // the outer rectangle when neither minimised nor maximised
    LONG clientWidth = 0;
    LONG clientHeight = 0;
    bool visible = false;
    bool minimized = false;
    bool acceptsFiles = false;  // DragAcceptFiles: a drop of files is posted as WM_DROPFILES
    bool maximized = false;
    int disabledBy = 0;  // modal boxes currently disabling this window
    // Update region, kept as its bounding rectangle.
    RECT update{};
    bool erasePending = false;
    bool painting = false;
    int paintsBegun = 0;  // BeginPaint calls, to catch a WM_PAINT that validated nothing
    // What the window shows: the paints so far, and the one under way.
    DisplayList display;
    std::optional<PaintLayer> paint;
    // The last Alt key the program was offered, until DefWindowProcA hands it back.
    std::function<void()> altKeyHandBack;
    // Dialogs
    DLGPROC dialogProc = nullptr;
    const rc::DialogTemplate* layout = nullptr;
    bool dialogEnded = false;
    INT_PTR dialogResult = 0;
    bool modeless = false;  // made by CreateDialogParamA: a top-level window of its own
    HWND focus = nullptr;   // a dialog's control with the keyboard focus
    // Controls of a dialog: child windows with their number and their text.
    bool isControl = false;
    int controlId = 0;
    const rc::DialogControl* control = nullptr;
    std::string text;
};

struct Block {
    bool live = false;
    UINT flags = 0;
    std::vector<unsigned char> bytes;
    int lockCount = 0;
    bool ownedByClipboard = false;
};

// The files of one drop, from WM_DROPFILES until DragFinish.
struct Drop {
    bool live = false;
    std::vector<std::string> paths;
};

struct Clipboard {
    bool open = false;
    HWND openedBy = nullptr;
    HWND owner = nullptr;
    HGLOBAL text = nullptr;
};

// A posted message and the modifier keys held when it was generated.
struct PostedMessage {
    MSG msg;
    KeyModifiers keys;
};

struct State {
    Backend* backend = nullptr;
    std::vector<WindowClass> classes;
    std::deque<Window> windows;  // index = number - 1; a deque keeps references stable
    std::deque<PostedMessage> posted;
    KeyModifiers keys;  // held with the message being handled (GetKeyState's view)
    bool quitPosted = false;
    int quitCode = 0;
    DWORD clock = 0;  // MSG.time: a counter, so records stay deterministic
    std::vector<Block> blocks;
    Clipboard clipboard;
    std::vector<Drop> drops;
    std::string commandLine;
    bool handingBackKey = false;  // a key is on its way back to the toolkit's menu bar
    DWORD commonDialogError = 0;  // CommDlgExtendedError's answer
};

State& state();

// Handles are small tagged numbers, never pointers into our tables: a stale or foreign
// handle is recognised and refused instead of read through.
HWND toHwnd(int number);
Window* findWindow(HWND hwnd);  // live windows only
HDC paintDc(const Window& window);
Window* windowOfDc(HDC hdc);
HGLOBAL toHglobal(std::size_t index);
Block* findBlock(HGLOBAL handle);

// The number in a MAKEINTRESOURCE pointer.
inline WORD resourceNumber(LPCSTR name) {
    return static_cast<WORD>(reinterpret_cast<UINT_PTR>(name) & 0xFFFF);
}

LRESULT sendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void postMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, KeyModifiers keys = {});
void invalidateClient(Window& window, const RECT* area, bool erase);
bool hasUpdate(const Window& window);
void disable(HWND hwnd);
// A control's text changed: the desktop shows it.
void controlTextChanged(Window& control);
void enable(HWND hwnd);
bool enabled(const Window& window);

// Non-client sizes of our fixed desktop theme.
constexpr LONG FRAME = 4;
constexpr LONG CAPTION = 20;
constexpr LONG MENU_BAR = 20;
RECT outerFromClient(const Window& window, LONG left, LONG top, LONG width, LONG height);
void clientFromOuter(Window& window);
// The top-left corner of the window's client area in screen pixels.
POINT clientOrigin(const Window& window);
void resizeClientArea(Window& window, LONG width, LONG height);
void minimizeWindow(Window& window);
void restoreWindow(Window& window);
void configureWindow(Window& window, const WindowGeometry& geometry);

// Whether a key message, with the modifiers held, is the accelerator entry's key.
bool acceleratorMatches(const rc::AccelEntry& entry, const MSG& msg, const KeyModifiers& keys);

// The resource number of a program icon's handle; 0 for a system icon or no icon.
WORD iconGroupOf(HICON icon);

}  // namespace qv::detail
