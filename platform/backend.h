// The one seam between our Win32 layer and a desktop that shows it.
//
// platform/common implements the Win32 semantics once (window classes and windows, the
// message queue, update regions and WM_PAINT, accelerators, DefWindowProcA, modal loops,
// global memory, the clipboard, the Open dialog's buffer format, the command line and the
// current folder). A backend supplies only what a person sees and does: it waits for input
// and hands it to platform/common/desktop.h, shows windows, text, boxes and dialogs, takes
// their answers and holds the clipboard text. The headless desktop (platform/headless)
// records everything as a transcript; the GTK desktop (platform/gtk) shows real windows.
// The shell sees none of this: it speaks only platform/win32.h.
//
// Painting. Common decides when a window paints (its update region, WM_PAINT, BeginPaint)
// and tells the backend what the program draws: paintBegun (the update region's bounding
// rectangle, and whether it is erased to the class background first), textDrawn for each
// TextOutA, paintEnded. A backend that can only draw inside a toolkit callback (GTK's
// "draw" signal) keeps a display list per window: each paint is recorded, clipped to its
// update rectangle, over what earlier paints left; a paint that covers the whole client
// area replaces the list. The toolkit's draw handler replays the list, so an uncovered
// part of the window shows what the program last painted there, as a composited Windows
// desktop shows a window's redirected surface without a new WM_PAINT.
//
// Text is given as the program wrote it: 8-bit bytes. qv::displayText (desktop.h) turns
// it into UTF-8 for a toolkit (a byte that is not UTF-8 shows as its Latin-1 character).
#pragma once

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

// One control of a dialog, with its place converted from dialog units to pixels.
struct ControlFacts {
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
};

// What GetOpenFileNameA made of the choice.
struct FileDialogOutcome {
    BOOL result;
    std::string_view buffer;  // the caller's buffer up to its double terminator, on success
    WORD fileOffset;
    std::string failure;  // why the call returned 0 other than a cancel, else empty
};

class Backend {
public:
    virtual ~Backend() = default;

    // --- Input: called when the thread has nothing to do (no posted message, no quit, no
    // window to paint). The backend waits for the person and turns what they do into input
    // through the functions of platform/common/desktop.h, then returns.
    virtual void waitForInput() = 0;

    // --- Windows
    virtual void windowCreated(const WindowFacts& window) = 0;
    virtual void windowShown(HWND window, int showCommand) = 0;
    virtual void windowDestroyed(HWND window) = 0;

    // --- Painting (see the top of this file) and the metrics of the font a window's
    // device context uses.
    virtual TEXTMETRICA textMetrics(HWND window) = 0;
    virtual void paintBegun(HWND window, const RECT& area, bool erased) = 0;
    virtual void textDrawn(HWND window, int x, int y, std::string_view text) = 0;
    virtual void paintEnded(HWND window) = 0;

    // --- Modal interaction. Each runs while its owner is disabled; while the person
    // takes their time the backend keeps calling qv::pumpPendingMessages() so that the
    // owner still repaints.
    virtual ModalReply runMessageBox(const MessageBoxFacts& box) = 0;
    virtual void dialogShown(const DialogFacts& dialog) = 0;
    virtual ModalReply awaitDialogAnswer(HWND dialog) = 0;
    virtual void dialogEnded(HWND /*dialog*/, INT_PTR /*result*/) {}
    virtual FileChoice runOpenDialog(const OpenDialogFacts& request) = 0;

    // --- Clipboard (CF_TEXT): the text up to its terminator. False when the desktop's
    // clipboard would not take it.
    virtual bool clipboardTextSet(std::string_view text) = 0;
    virtual void beep(UINT type) = 0;

    // --- Notifications that only a record of the session needs.
    virtual void messageBoxAnswered(const ModalReply& /*reply*/, int /*result*/) {}
    virtual void openDialogAnswered(const FileChoice& /*choice*/, const FileDialogOutcome& /*outcome*/) {}
    virtual void clipboardOpened(HWND /*owner*/) {}
    virtual void clipboardEmptied() {}
    virtual void clipboardClosed() {}
    virtual void directoryChanged(const std::string& /*folder*/) {}
    // An outside call that a test made fail (platform/common/test_seam.h).
    virtual void outsideCallFailed(std::string_view /*call*/, std::string_view /*detail*/) {}
    // A program fault our layer caught (a block freed twice, a paint that validated
    // nothing ...). Never fatal.
    virtual void noticeFault(std::string_view /*what*/) {}
    // Something worth a line in a record of the session.
    virtual void note(std::string_view /*what*/) {}
    // Alt and a character that no accelerator took: the menu bar item with that mnemonic
    // opens (barIndex counts the bar's items from 0), as a person would see it.
    virtual void menuOpenedByKey(HWND /*window*/, const rc::MenuItem& /*item*/, int /*barIndex*/) {}
};

}  // namespace qv
