// The Windows shell of Quorvalen: program start-up, the main window and its commands,
// the About box, the Open command and the message boxes that the analysis core shows.
#pragma once

#include <cstddef>

#include "core/analysis_state.h"
#include "core/message.h"
#include "platform/win32.h"
#include "shell/converted_files.h"
#include "shell/settings.h"

// Capacity of the buffers that receive strings 103 and 109.
inline constexpr int RESOURCE_STRING_CAPACITY = 100;

// Process-wide values set during start-up and kept until exit.
extern HINSTANCE appInstance;                      // the module, for loading dialog 103
extern char windowTitle[RESOURCE_STRING_CAPACITY];  // string 103, the main window's caption
extern char className[RESOURCE_STRING_CAPACITY];    // string 109, the main window class
extern char settingsPath[SETTINGS_PATH_CAPACITY];   // empty when none could be derived
extern WindowPlacement windowPlacement;             // where the main window is created
extern int placementLoaded;                         // 1 when the settings file gave all four
extern const char* startupArguments;                // WinMain's argument text: files to load

// The analysis core's message boxes: MessageBoxA with one OK button and the icon asked for.
// Within one Open, the note that the SaveClip list is full is shown once, at its end (see
// OneOpen).
void showMessageBox(MessageOwner owner, const char* text, const char* caption, MessageIcon icon);

// Alive while one Open, drop or start-up list loads its files. Past the SaveClip list's
// capacity every further file is held back from the list with the same note; one Open of
// a thousand files would stop the person at nearly a thousand identical boxes, so within
// one Open the note is shown once, when its files have loaded and the page shows them all:
// the load is not held up waiting for the person, who then learns that SaveClip holds
// only the first files. Each new Open notes again, and asks anew what its tables and
// images do not say (askConversionFacts).
struct OneOpen {
    OneOpen();
    ~OneOpen();
    OneOpen(const OneOpen&) = delete;
    OneOpen& operator=(const OneOpen&) = delete;
};

// Derives settingsPath from the command line and reads windowPlacement from the settings
// file, or takes the defaults that let the system place and size the window.
void loadSettings(const char* commandLine);

// Registers the main window class; the caller does not look at the result.
ATOM registerMainWindowClass(HINSTANCE instance);

// Creates, shows and updates the main window, then loads the files named in
// startupArguments as one Open of them would; 1 on success, 0 when it cannot be created.
int createMainWindow(HINSTANCE instance, int showCommand);

// Gets and dispatches messages, with the accelerators, until the quit message;
// returns its exit code.
int runMessageLoop(HACCEL accelerators);

// Save settings: writes the window's current outer rectangle to the settings file.
void saveWindowPlacement(HWND window);

// The Open command: the Open dialog, then each chosen file loaded in turn.
void openDataFiles(HWND owner);

// Files dropped on the window: each loaded in turn, in the order of the drop, as the Open
// command loads the files chosen in its dialog; the drop is finished afterwards.
void openDroppedFiles(HWND owner, HDROP drop);

// The files named on the command line, loaded in turn with the window as their owner.
void openNamedFiles(HWND owner, const char* arguments);

// What a table or an image does not say, asked in a small dialog with the last answer of
// this run proposed. Each Open, drop or start-up list (each OneOpen) begins anew: within
// it, the first answer to a question (or its Cancel) serves every later file that asks
// the same one.
void beginOpenAnswers();
bool askConversionFacts(MessageOwner owner, const char* path, UnknownFact what, ConversionFacts& facts);

// The hydraulics and classes window. Opened (or brought to the front) by its menu item;
// every file loaded since the last Clear is added to its sums as it loads, and it shows
// them anew after each Open and Clear.
void openHydraulicsWindow(HWND owner);
bool isHydraulicsDialogMessage(MSG* message);
void hydraulicsFileLoaded(const AnalysisState& state);
void clearHydraulics();
void refreshHydraulicsWindow();
// The hydraulics window's place as the settings file gave it; it opens there, moved into
// the nearest monitor's work area.
void rememberHydraulicsPlacement(const WindowPlacement& place);
// The place Save settings writes: the open window's, else where it was when it last
// closed, else what the settings file gave at start; false when none is known.
bool hydraulicsPlacementToSave(WindowPlacement& out);

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
