// The one seam between our Win32 layer and a desktop that shows it: what a desktop is.
//
// platform/common implements the Win32 semantics once (window classes and windows, the
// message queue, update regions and WM_PAINT, accelerators, DefWindowProcA and its menu
// keys, modal loops, global memory, the clipboard, the Open dialog's buffer format, the
// command line and the current folder). A backend supplies only what a person sees and
// does: it waits for input and hands it to platform/common/desktop.h, shows windows, the
// program's painting, boxes and dialogs, takes their answers and holds the clipboard text.
// The headless desktop (platform/headless) records everything as a transcript (and is also
// a qv::Recorder, platform/recorder.h); the GTK desktop (platform/gtk) shows real windows.
// The shell sees none of this: it speaks only platform/win32.h. platform/README.md lists
// what a new backend implements.
//
// Painting. Common decides when a window paints (its update region, WM_PAINT, BeginPaint)
// and keeps what the program drew as the window's display list: each paint, clipped to its
// update rectangle, over what earlier paints left; an erasing paint drops the earlier
// paints inside its rectangle, and one of the whole client area replaces the list. After
// each paint common calls painted() with the rectangle that changed; the backend redraws
// that part by replaying displayList(window) (desktop.h) in its toolkit's draw callback,
// so an uncovered part of the window shows what the program last painted there, as a
// composited Windows desktop shows a window's redirected surface without a new WM_PAINT.
//
// Modal boxes. runMessageBox, awaitDialogAnswer and runOpenDialog return the person's
// answer. While they wait they call qv::waitModally (desktop.h): it dispatches every
// posted message and paints the windows (the Win32 rule: the disabled owner still
// repaints) and calls waitForInput() for one round of the toolkit's own loop.
//
// Alt keys. A toolkit offers a key with Alt to the program first (qv::offerAltKey); when
// the program leaves it to the menu bar, common hands it back for the toolkit's own menu.
//
// Text is given as UTF-8 for display (qv::displayText turns the program's 8-bit bytes into
// it: a byte that is not UTF-8 shows as its Latin-1 character).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resource_tables.h"
#include "platform/win32.h"

namespace qv {

// Facts about a top-level window, as a desktop would show it.
struct WindowFacts {
    HWND hwnd;
    int number;  // 1, 2 ... in creation order: a stable name for transcripts
    const char* className;
    const char* title;
    DWORD style;
    RECT windowRect;  // outer rectangle, screen pixels
    RECT clientRect;  // client area, client coordinates
    int menuId;       // resource number of the menu bar, 0 for none
    const rc::Menu* menu;            // its items, null for none
    const rc::IconGroup* largeIcon;  // the class icons, null for none
    const rc::IconGroup* smallIcon;
    bool placedByDesktop;  // CW_USEDEFAULT position: the desktop chooses where
    bool sizedByDesktop;   // CW_USEDEFAULT size: the desktop's default size
};

struct MessageBoxFacts {
    HWND owner;             // may be null
    const char* text;       // as the program gave it
    const char* caption;    // as the program gave it; null: the system's default caption
    UINT type;              // MB_* buttons and icon
    std::string shownText;     // UTF-8, for display
    std::string shownCaption;  // UTF-8; the default caption when the program gave none
};

// How a person answers a modal box or dialog.
enum class ModalAnswer { OkButton, Enter, Escape, CloseBox };

// Where an answer came from: given by the person, or the desktop's default.
struct ModalReply {
    ModalAnswer answer;
    bool byDefault;
};

// One display monitor: its whole rectangle and its work area, in screen pixels.
struct MonitorFacts {
    RECT monitor;
    RECT work;  // the monitor less its taskbar and docked bars
    bool primary;
};

// One control of a dialog, with its place converted from dialog units to pixels.
struct ControlFacts {
    HWND hwnd;  // the control's own window (modeless dialogs; null in a modal one)
    const rc::DialogControl* control;
    RECT pixels;            // in the dialog's client area
    std::string shownText;  // UTF-8
    const rc::IconGroup* icon;  // ICON controls: the picture, else null
};

struct DialogFacts {
    HWND dialog;
    HWND owner;
    const rc::DialogTemplate* layout;
    std::string shownCaption;  // UTF-8
    RECT pixels;               // the dialog's client area, relative to the owner's client area
    std::vector<ControlFacts> controls;
    bool modeless = false;     // CreateDialogParamA: stays up beside its owner, ended by DestroyWindow
};

// The Open dialog's request, read from OPENFILENAMEA.
struct OpenDialogFacts {
    HWND owner;
    std::string title;  // empty: the system's default title
    struct Filter {
        std::string description;
        std::string pattern;  // "*.dat", or several separated by ';'
    };
    std::vector<Filter> filters;
    DWORD filterIndex;  // the filter chosen at the start, from 1; 0 when there are none
    std::string initialFolder;  // empty: the desktop chooses
    bool multipleSelection;
    DWORD capacity;  // nMaxFile: characters the caller's buffer holds
    DWORD flags;     // as given, for records
};

// What the person chose in the Open dialog: full paths, in the order the dialog lists them.
struct FileChoice {
    bool chosen = false;  // false: cancelled
    std::vector<std::string> paths;
    bool byDefault = false;  // the desktop answered for want of a person's answer
    DWORD filterIndex = 0;   // the filter chosen when the dialog closed, from 1; 0: the one it started with
};

// What GetOpenFileNameA made of the choice.
struct FileDialogOutcome {
    BOOL result;
    std::string_view buffer;  // the caller's buffer up to its double terminator, on success
    WORD fileOffset;
    std::string failure;  // why the call returned 0 other than a cancel, else empty
};

// One paint of a window, as the display list keeps it.
struct DrawnText {
    int x;
    int y;
    std::string text;  // UTF-8
};

// A picture drawn by StretchDIBits: its pixels (0x00RRGGBB, rows from the top) stretched
// over the destination rectangle.
struct DrawnImage {
    RECT destination;
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

struct PaintLayer {
    RECT clip;    // the update rectangle the paint was clipped to
    bool erased;  // erased to the class background first
    std::vector<DrawnText> texts;
    std::vector<DrawnImage> images;
};

using DisplayList = std::vector<PaintLayer>;

// A desktop. Adding a function: declare it here, call it from common, implement it in
// each backend (platform/README.md).
class Backend {
public:
    virtual ~Backend() = default;

    // --- Input: called when the thread has nothing to do (no posted message, no quit, no
    // window to paint), and between the rounds of a modal loop. The backend waits for the
    // person and turns what they do into input through the functions of
    // platform/common/desktop.h, then returns.
    virtual void waitForInput() = 0;

    // --- Windows
    virtual void windowCreated(const WindowFacts& window) = 0;
    virtual void windowShown(HWND window, int showCommand) = 0;
    virtual void windowDestroyed(HWND window) = 0;
    // The program moved or sized a top-level window or a modeless dialog (SetWindowPos):
    // its outer rectangle, decorations included, is now outer.
    virtual void windowPlaced(HWND window, const RECT& outer) = 0;
    // The desktop's monitors, the primary one marked; at least one.
    virtual std::vector<MonitorFacts> monitors() = 0;

    // --- Painting (see the top of this file) and the metrics of the font a window's
    // device context uses.
    virtual TEXTMETRICA textMetrics(HWND window) = 0;
    virtual void painted(HWND window, const RECT& area) = 0;

    // --- Modal interaction. Each runs while its owner is disabled (see the top of this
    // file for waiting).
    virtual ModalReply runMessageBox(const MessageBoxFacts& box) = 0;
    virtual void dialogShown(const DialogFacts& dialog) = 0;
    virtual ModalReply awaitDialogAnswer(HWND dialog) = 0;
    virtual void dialogEnded(HWND dialog, INT_PTR result) = 0;
    virtual FileChoice runOpenDialog(const OpenDialogFacts& request) = 0;
    // The Save dialog: one path (a name that exists already confirmed by the person when
    // flags hold OFN_OVERWRITEPROMPT), or a cancel.
    virtual FileChoice runSaveDialog(const OpenDialogFacts& request) = 0;

    // --- Controls of a dialog: the program set a control's text or selected some of an
    // edit control's; the keyboard focus moved to a control.
    virtual void controlTextSet(HWND control, std::string_view shownText) = 0;
    virtual void focusSet(HWND control) = 0;
    // The program selected characters start to end (-1: to the end) of an edit control.
    virtual void controlTextSelected(HWND control, int start, int end) = 0;

    // --- Clipboard (CF_TEXT): the text up to its terminator. False when the desktop's
    // clipboard would not take it.
    virtual bool clipboardTextSet(std::string_view text) = 0;
    virtual void beep(UINT type) = 0;
};

}  // namespace qv
