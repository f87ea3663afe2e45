// The GTK 3 desktop: our Win32 layer shown in real windows. Each top-level window is a
// GtkWindow with the menu bar of its class and a page widget as its client area; message
// boxes, the Open dialog and dialog boxes are GTK dialogs run modally on the one thread
// while pending Win32 messages keep being dispatched; the clipboard is the desktop's
// CLIPBOARD selection. The message loop waits in GLib's main context.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace qv::gtk {

class GtkDesktop final : public Backend {
public:
    GtkDesktop();
    ~GtkDesktop() override;
    GtkDesktop(const GtkDesktop&) = delete;
    GtkDesktop& operator=(const GtkDesktop&) = delete;

    // Hands the clipboard's text to a clipboard manager, where one runs, before the
    // process ends (the selection would otherwise leave with us).
    void storeClipboard();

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

    // One top-level window as GTK shows it. Public for the signal handlers.
    struct TopWindow {
        HWND hwnd = nullptr;
        GtkWidget* window = nullptr;
        GtkWidget* menuBar = nullptr;
        GtkWidget* page = nullptr;
        std::vector<GtkWidget*> barItems;  // the menu bar's items, in order
        RECT requested{};                  // the outer rectangle the program asked for
        bool placedByDesktop = true;
        bool sizedByDesktop = true;
        bool frameFitted = false;  // the requested outer rectangle has been met with the real frame
    };
    // The text this program put on the desktop's clipboard, while it holds it.
    struct ClipboardContent {
        std::string text;  // UTF-8
        bool owned = false;
    };
    // A dialog box while it is up, and the answer a person gave it.
    struct DialogWindow {
        GtkWidget* window = nullptr;
        std::optional<ModalAnswer> answer;
        // The dialog's controls, each a widget of its own.
        HWND hwnd = nullptr;
        bool modal = false;
        GtkWidget* defaultButton = nullptr;
        std::map<HWND, GtkWidget*> controls;
        std::map<GtkWidget*, HWND> handles;
        bool settingText = false;  // the program sets a text: the widget's change is not the person's
    };

private:
    TopWindow* find(HWND window);
    GtkWindow* parentOf(HWND owner);
    void publishLines(TopWindow& top);
    DialogWindow& buildDialog(const DialogFacts& facts);
    void showModeless(const DialogFacts& facts);
    DialogWindow* dialogOfControl(HWND control);

    std::map<HWND, TopWindow> windows_;
    std::map<HWND, DialogWindow> dialogs_;
    ClipboardContent clipboard_;
};

}  // namespace qv::gtk
