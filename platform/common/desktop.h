// What a backend calls into our Win32 layer: installing itself, the process's command
// line, turning a person's actions into the messages Windows would generate, and running
// pending messages while it waits.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/win32.h"

namespace qv {

// Installs the backend that every Win32 call of the process goes through, starting from an
// empty desktop (no classes, windows, messages, blocks or clipboard text). Installing
// nullptr tears the desktop down again, freeing whatever the program left behind.
void installBackend(Backend* backend);
Backend& backend();

// ---- The process

// The command line as a desktop's shell builds it: the program's full path in double
// quotes, then each argument, quoted (with Windows' escapes) when it holds a blank or a
// quote. programPath is as started, without links resolved: a copy or link in another
// folder is a program in that folder, with its settings there.
std::string buildCommandLine(const std::string& programPath, const std::vector<std::string>& arguments);
// The full path of the running program, as started (argv[0]), else /proc/self/exe.
std::string programPathOf(const char* argv0);
// What GetCommandLineA gives from now on (platform/command_line.h splits it).
void setCommandLine(std::string commandLine);

// ---- A person's actions

// Why a person's action had no effect.
enum class InputResult { Delivered, NoWindow, WindowDisabled, NoSuchMenuItem, NotMinimized, NotAcceptingFiles };
const char* describe(InputResult result);

// The window a person is working with: the newest top-level window still alive.
HWND mainWindow();

// The modifier keys held with a key (GetKeyState sees them while its message is handled).
struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

// Choosing a menu item: by the texts the menu shows, ampersands left out ("File/Open..."),
// or by its command number. Posts WM_COMMAND with the item's number and 0 in the high word.
InputResult chooseMenuItem(HWND window, std::string_view path);
InputResult chooseMenuCommand(HWND window, WORD command);
// A typed character: WM_CHAR, or WM_SYSCHAR with Alt held, which the message loop's
// accelerator table sees first.
InputResult typeCharacter(HWND window, char character, KeyModifiers modifiers);
// A key that types no character: WM_KEYDOWN, or WM_SYSKEYDOWN with Alt held (Alt+F4 asks
// the window to close through DefWindowProcA).
InputResult pressKey(HWND window, UINT virtualKey, KeyModifiers modifiers);
// A key pressed with Alt, as a toolkit receives it (virtualKey VK_F4 for F4, else 0 and the
// character it types). The program sees it first, as Windows delivers it: Alt+F4 as
// WM_SYSKEYDOWN, Alt+character as WM_SYSCHAR through the accelerators and then
// DefWindowProcA. When no accelerator takes the character and the menu bar has it as a
// mnemonic, handBack runs (from within DefWindowProcA): the toolkit gives the key to its
// own menu bar then. Returns false for a key the toolkit keeps: without Alt, a character
// outside 8 bits, or the key while it is being handed back.
bool offerAltKey(HWND window, UINT virtualKey, char32_t character, KeyModifiers modifiers,
                 std::function<void()> handBack);
// The caption's close box, or the window manager's close request: WM_SYSCOMMAND SC_CLOSE.
InputResult requestClose(HWND window);

// The desktop moved, resized, maximised, minimised or restored the window: its outer
// rectangle and client size as they now are. WM_SIZE follows a change of size or state;
// the class styles decide what is repainted.
enum class SizeState { Restored, Minimized, Maximized };
struct WindowGeometry {
    RECT outer;  // screen pixels, decorations included
    LONG clientWidth;
    LONG clientHeight;
    SizeState state;
};
InputResult windowConfigured(HWND window, const WindowGeometry& geometry);

// For a desktop of fixed decorations (the headless one): the client area becomes
// width x height (WM_SIZE SIZE_RESTORED); minimise; restore the size before minimising.
InputResult resizeClient(HWND window, int width, int height);
InputResult minimizeWindow(HWND window);
InputResult restoreWindow(HWND window);
// Another window stopped covering ours: the whole client area needs painting and erasing.
InputResult exposeWindow(HWND window);

// A person at a modeless dialog's controls: the text of an edit field replaced as the
// toolkit's own field took the typing (the dialog hears EN_CHANGE), a push button clicked
// (WM_COMMAND with BN_CLICKED posted to the dialog), the focus moved by the toolkit.
InputResult editControl(HWND control, std::string_view text);
InputResult clickControl(HWND control);
InputResult focusControl(HWND control);
// The newest modeless dialog still alive, or null; the control of a dialog with the focus.
HWND newestModelessDialog();
HWND focusedControl(HWND dialog);
// A control's facts as dialogShown gave them.
const rc::DialogControl* controlLayout(HWND control);

// Runs posted messages and paints until nothing is left (a quit message stays queued).
void pumpPendingMessages();
// A modal box's wait, as Windows runs it: until answered() holds, every posted message of
// the thread is dispatched and every window painted (a disabled owner still repaints),
// then the backend takes one round of input (Backend::waitForInput).
void waitModally(const std::function<bool()>& answered);
bool quitPosted();

// Files dropped on the window: full paths, in the order the desktop gives them. Posted as
// WM_DROPFILES with a drop handle when the window accepts files (DragAcceptFiles); the
// program reads it with DragQueryFileA and frees it with DragFinish.
InputResult dropFiles(HWND window, const std::vector<std::string>& paths);
// Whether a drop of files on the window would reach the program now, for a desktop that
// shows the person so while they drag.
bool acceptsDroppedFiles(HWND window);
// Drops the program has not finished with DragFinish.
int unfinishedDrops();

// ---- For showing things

// What the window shows, for the toolkit's draw callback to replay (backend.h); null for
// a window that is gone.
const DisplayList* displayList(HWND window);

// The metrics of a desktop's font as GetTextMetricsA gives them: height = ascent + descent
// (no internal leading), a regular weight, characters 0x20 to 0xFF.
TEXTMETRICA fontTextMetrics(LONG ascent, LONG descent, LONG averageCharWidth, bool fixedPitch);

// 8-bit text as UTF-8: valid UTF-8 sequences stay, any other byte is its Latin-1 character.
std::string displayText(std::string_view bytes);

// Global memory blocks the program has allocated and not freed (the clipboard's own block
// excluded), with their total size.
struct BlockCount {
    int blocks;
    std::size_t bytes;
};
BlockCount unfreedBlocks();

// A stable name for a window in records: "w1", "w2" ... ("none" for null, "w?" when unknown).
std::string windowName(HWND window);

// Bytes as a C string literal body: \r \n \t \0 \\ \" and \xNN for anything not printable.
std::string escapeBytes(std::string_view bytes);

}  // namespace qv
