// The headless desktop: a real backend of our Win32 layer that draws nothing. It reads a
// person's actions, one per line, and writes a transcript of everything that person would
// see and everything the program does outside itself. Deterministic: fixed text metrics
// (8 x 16 pixel characters), a fixed default window, no addresses, no times.
//
// Actions (one per line; a line starting with # is a comment, as is a word starting with
// # after the arguments of pick, size, fail and the answers; blank lines are ignored):
//   menu PATH        choose a menu item by the texts the menu shows, ampersands left out:
//                    "menu File/Open...", "menu SaveClip", "menu Help/About ..."
//                    (WM_COMMAND posted with the item's number, high word 0)
//   alt C            type character C with Alt held (WM_SYSCHAR through the message loop,
//                    so the accelerator table applies); "alt F4" is Alt+F4 and
//                    "alt space" opens the system menu
//   pick DIR NAME... answer for the next Open dialog: one or several files chosen in one
//                    folder (names with spaces in double quotes; a relative DIR is taken
//                    from the folder the dialog starts in); "pick DIR *" chooses every
//                    file the dialog lists there under its first filter, by name (Ctrl+A)
//   type PATH        answer for the next Open or Save dialog: a name typed into it
//   cancel           answer for the next Open dialog: Cancel (also what an Open dialog
//                    gets when no answer is queued)
//   ok | enter | esc answer for the next message box or dialog: its OK button, Enter, Esc
//   drop FILE...     files dropped on the main window from a file manager, in this order
//                    (a relative name is taken in the current folder; WM_DROPFILES when
//                    the window accepts files)
//   close            the next box's close box when the next action that does something is
//                    a menu, alt or drop (answers are written just before the action that opens
//                    the box); otherwise the main window's close box (WM_SYSCOMMAND
//                    SC_CLOSE). Without a queued answer a box is answered with OK.
//   size W H         the client area becomes W x H (WM_SIZE SIZE_RESTORED; the class
//                    styles decide what is repainted)
//   move main|dialog X Y   a person drags the main window, or the newest modeless
//                    dialog, by its caption: the outer rectangle's top-left corner goes
//                    to X Y (screen pixels), the size stays
//   minimize         WM_SIZE SIZE_MINIMIZED with 0 x 0
//   restore          back to the size before minimizing
//   expose           another window stops covering ours: the whole client area is
//                    invalidated with erasing
//   fail NAME        the next call of GlobalAlloc, GlobalLock, OpenClipboard,
//                    SetClipboardData or GetOpenFileNameA fails (the Open dialog cannot be
//                    created: CommDlgExtendedError gives CDERR_DIALOGFAILURE)
//   field ID TEXT    a person replaces the text of edit field ID of the newest modeless
//                    dialog (the dialog hears EN_CHANGE); TEXT may be in double quotes
//   fill ID TEXT     answer for the next modal dialog: before its next ok, enter, esc or
//                    close, the person replaces the text of its edit field ID with TEXT
//                    (the dialog hears EN_CHANGE). Fills go with the first of those
//                    answers written after them: "fill 1102 mm" then "ok" types mm and
//                    presses OK; a dialog that stays up takes the next fills and answer
//   click ID         a person clicks push button ID of the newest modeless dialog
//   key tab|shift-tab|enter|esc   a key pressed in the newest modeless dialog's focused
//                    control (WM_KEYDOWN; the program's IsDialogMessageA handles it)
//   meanwhile ACTION performed while the next modal box, dialog or Open dialog is up, before
//                    it is answered (the owner is disabled then: menus and keys are ignored,
//                    but it still repaints)
// Between actions the desktop runs every pending message and paint, like a person waiting
// for the window to settle. At the end of the input, with the program still running, the
// desktop clicks the main window's close box and says so.
//
// Transcript lines:
//   start command-line "..." directory "..."
//   > ACTION                                   each action as read
//   window w1 created class "C" title "T" style 0x... rect L T R B client W H menu N
//   show w1 SW_SHOWDEFAULT  /  window w1 destroyed
//   window w2 placed rect L T R B client W H    the program moved or sized it (SetWindowPos)
//   screen 1280 x 1024 work area 0 0 1280 992  the one monitor, when the program first asks
//   paint w1 L T R B [erase]   then one line per TextOutA:   X Y "text"
//   messagebox owner w1 caption "C"|(default) icon error|information|warning|question|none text "..."
//   messagebox answered ok|enter|esc|close (queued|default) -> IDOK|IDCANCEL
//   dialog 103 w2 owner w1 caption "About" at X Y size CX CY style 0x... font 8 "System"
//     control LTEXT Static id -1 "text" at X Y size CX CY style 0x...   (ICON: icon N)
//   dialog w2 field 1102 "mm" (queued)          a fill typed into a modal dialog's field
//   dialog w2 answer esc (queued)  /  dialog w2 ended with 2
//   opendialog owner w1 title "T" filter "Data Files" "*.dat" initial "DIR" flags 0x... nMaxFile N
//   opendialog answer pick "DIR" "a.dat" ... | pick "DIR" * (N files) | type "PATH" | cancel (queued|default)
//   savedialog ... / savedialog answer ... / savedialog returned 1 "PATH"   as the Open dialog
//   text w2 id N "..."   the program set a dialog control's text;  focus w2 id N
//   select w2 id N 0 -1  the program selected characters of an edit control (-1: to the end)
//     image L T R B from W x H checksum 0x...   a StretchDIBits picture in a paint
//   opendialog returned 1 buffer "dir\0a.dat\0b.dat\0\0" nFileOffset N   (or returned 0[: why])
//   drop on w1 "PATH" ...                        the full paths of a drop, before it is posted
//   directory changed to "DIR"                     the Open dialog moved the current folder
//   clipboard opened by w1 / clipboard emptied / clipboard set CF_TEXT N bytes "..." / clipboard closed
//   GlobalAlloc failed (injected): 17 bytes        and likewise for the other four
//   beep MB_OK
//   file created|written "PATH" N bytes "content"  /  file removed "PATH"
//       (the folders of the program and the current folder are watched)
//   ignored: why                                   an action that reached no window
//   note: ...                                      something worth knowing (a menu opened by Alt)
//   ! fault: ...                                   a program fault our layer caught
//   exit N                                         WinMain's result; 2 with "(stopped by the
//                                                  desktop: why)" for a script error or a program
//                                                  still running after the last close, 3 for a
//                                                  dialog that takes no answer
// Texts are C-escaped: \r \n \t \0 \\ \" and \xNN for any other byte outside printable ASCII.
#pragma once

#include <array>
#include <deque>
#include <iosfwd>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/common/desktop.h"
#include "platform/common/file_watch.h"
#include "platform/recorder.h"

namespace qv::headless {

// A script line the desktop cannot follow. Ends the run with exit code 2.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The desktop ends a run that cannot go on (a program that ignores the last close, a
// dialog that takes no answer). Ends the run with the given exit code.
struct DesktopStop : std::runtime_error {
    DesktopStop(int exitCode, const std::string& why) : std::runtime_error(why), code(exitCode) {}
    int code;
};

// The desktop's one monitor: 1280 x 1024 with a 32-pixel taskbar along its bottom edge,
// so that its work area and its whole rectangle differ as on a real desktop.
inline constexpr RECT HEADLESS_SCREEN{0, 0, 1280, 1024};
inline constexpr RECT HEADLESS_WORK_AREA{0, 0, 1280, 992};

// Text metrics of the desktop's one font, in pixels: 8 x 16 cells unless asked otherwise.
struct CellSize {
    LONG width = 8;
    LONG height = 16;
};

// A desktop and the record of its session at once.
class HeadlessDesktop : public Backend, public Recorder {
public:
    HeadlessDesktop(std::istream& actions, std::ostream& transcript, CellSize cell = {});

    // One action, now (the desktop's own loop uses it; tests may too). Throws ScriptError.
    void perform(const std::string& line);
    // The closing lines: files written, blocks never freed, answers never used, the exit code.
    int finish(int exitCode, const std::string& why = {});
    void write(const std::string& line);
    // Reports files created, written or removed in this folder from now on.
    void watchFolder(const std::string& folder);

    // Backend
    void waitForInput() override;
    void windowCreated(const WindowFacts& window) override;
    void windowShown(HWND window, int showCommand) override;
    void windowDestroyed(HWND window) override;
    void windowPlaced(HWND window, const RECT& outer) override;
    std::vector<MonitorFacts> monitors() override;
    TEXTMETRICA textMetrics(HWND window) override;
    void painted(HWND window, const RECT& area) override;
    ModalReply runMessageBox(const MessageBoxFacts& box) override;
    void dialogShown(const DialogFacts& dialog) override;
    ModalReply awaitDialogAnswer(HWND dialog) override;
    void dialogEnded(HWND dialog, INT_PTR result) override;
    FileChoice runOpenDialog(const OpenDialogFacts& request) override;
    FileChoice runSaveDialog(const OpenDialogFacts& request) override;
    void controlTextSet(HWND control, std::string_view shownText) override;
    void focusSet(HWND control) override;
    void controlTextSelected(HWND control, int start, int end) override;
    bool clipboardTextSet(std::string_view text) override;
    void beep(UINT type) override;

    // Recorder
    void paintBegun(HWND window, const RECT& area, bool erased) override;
    void textDrawn(HWND window, int x, int y, std::string_view bytes) override;
    void messageBoxAnswered(const ModalReply& reply, int result) override;
    void openDialogAnswered(const FileChoice& choice, const FileDialogOutcome& outcome) override;
    void saveDialogAnswered(const FileChoice& choice, const FileDialogOutcome& outcome) override;
    void imageDrawn(HWND window, const DrawnImage& image) override;
    void clipboardOpened(HWND owner) override;
    void clipboardEmptied() override;
    void clipboardClosed() override;
    void directoryChanged(const std::string& folder) override;
    void outsideCallFailed(std::string_view call, std::string_view detail) override;
    void noticeFault(std::string_view what) override;
    void note(std::string_view what) override;
    void menuOpenedByKey(HWND window, const rc::MenuItem& item, int barIndex) override;

private:
    struct Line {
        int number;
        std::string text;
    };
    // An answer for the next Open dialog, as the script gave it.
    struct ScriptedChoice {
        enum class Kind { Cancel, Pick, Typed } kind = Kind::Cancel;
        std::string folder;              // Pick: the folder, as written
        std::vector<std::string> names;  // Pick: the names; Typed: the one path typed
        bool everyFile = false;          // Pick: every file the dialog lists ("*")
        DWORD filterIndex = 0;           // the filter chosen first ("filter N"), from 1; 0: left as it was
    };
    // A person's answer to a box or dialog, with what they type into the dialog's fields first.
    struct Fill {
        int id;
        std::string text;
    };
    struct QueuedAnswer {
        ModalAnswer answer;
        std::vector<Fill> fills;
    };
    bool readLine(Line& line);
    void queueAnswer(ModalAnswer answer);
    void typeFills(HWND dialog, const std::vector<Fill>& fills);
    std::string fileDialogText(const OpenDialogFacts& request);
    FileChoice takeFileChoice(const OpenDialogFacts& request);
    HWND dialogControl(const std::string& idText);
    bool peekLine(std::size_t ahead, Line& line);
    bool closeAnswersABox();
    void performAt(const Line& line, bool echo, bool meanwhile);
    void input(const char* what, InputResult result);
    ModalReply takeAnswer();
    void settle();
    void performMeanwhile();
    void dropFiles(const std::vector<std::string>& names);
    void reportFiles();

    std::istream& actions_;
    std::ostream& out_;
    CellSize cell_;
    std::deque<Line> lookahead_;
    int lineNumber_ = 0;
    int currentLine_ = 0;
    bool endOfInput_ = false;
    std::deque<QueuedAnswer> answers_;
    std::vector<Fill> pendingFills_;  // fills not yet followed by their answer
    std::vector<Fill> takenFills_;    // the fills of the answer just taken
    std::deque<ScriptedChoice> fileChoices_;
    DWORD nextFilter_ = 0;  // "filter N" waiting for the next dialog answer
    std::string lastOpenAnswer_;  // how the last Open dialog was answered, for the transcript
    std::deque<Line> meanwhile_;
    bool screenShown_ = false;  // the monitor's line is written when the program first asks
    bool boxUp_ = false;  // a modal box waits: input is the next meanwhile action
    std::set<HWND> defaultedDialogs_;
    FileWatch files_;
};

}  // namespace qv::headless
