// Modal interaction: message boxes, dialog boxes from templates with their own modal loop,
// and the Open dialog's result written into the caller's buffer exactly as Win32 does.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "platform/common/desktop.h"
#include "platform/common/recording.h"
#include "platform/common/state.h"

namespace qv::detail {
namespace {

// The caption a message box shows when the program gives none.
constexpr char DEFAULT_MESSAGE_BOX_CAPTION[] = "Error";

// The result a message box gives for each answer: Esc and the close box count as Cancel
// only when the box has a Cancel button; a lone OK button takes every answer.
int messageBoxResult(UINT type, ModalAnswer answer) {
    bool cancels = answer == ModalAnswer::Escape || answer == ModalAnswer::CloseBox;
    return (type & 0xF) == MB_OKCANCEL && cancels ? IDCANCEL : IDOK;
}

const rc::DialogControl* findControl(const rc::DialogTemplate& layout, int id) {
    for (int i = 0; i < layout.controlCount; ++i)
        if (layout.controls[i].id == id) return &layout.controls[i];
    return nullptr;
}

// The button Enter presses: the default push button, else IDOK.
int defaultButtonId(const rc::DialogTemplate& layout) {
    for (int i = 0; i < layout.controlCount; ++i) {
        const rc::DialogControl& c = layout.controls[i];
        if (std::strcmp(c.className, "Button") == 0 && (c.style & 0xF) == BS_DEFPUSHBUTTON) return c.id;
    }
    return IDOK;
}

bool isEdit(const rc::DialogControl& c);
void moveFocus(HWND dialog, bool backwards);

// The dialog manager's own moves of the focus (the first tab stop, Tab, WM_NEXTDLGCTL):
// an edit control that takes it has its whole text selected, so typing replaces it.
void dialogFocus(HWND control) {
    SetFocus(control);
    const Window* focused = findWindow(control);
    if (focused != nullptr && focused->isControl && isEdit(*focused->control)) sendMessage(control, EM_SETSEL, 0, -1);
}

// WM_NEXTDLGCTL: the focus to the control in wParam (lParam's low word nonzero), else to
// the next tab stop (wParam 0) or the previous one.
void nextDialogControl(HWND dialog, WPARAM wParam, LPARAM lParam) {
    if (LOWORD(lParam) != 0) dialogFocus(reinterpret_cast<HWND>(wParam));
    else moveFocus(dialog, wParam != 0);
}

// The window procedure of every dialog: the dialog procedure first, then the default
// dialog handling (closing from the caption means Cancel).
LRESULT CALLBACK dialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = findWindow(hwnd);
    if (w == nullptr) return 0;
    if (w->dialogProc != nullptr && w->dialogProc(hwnd, message, wParam, lParam) != FALSE) return TRUE;
    if (message == WM_CLOSE) {
        postMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
    if (message == WM_NEXTDLGCTL) {
        nextDialogControl(hwnd, wParam, lParam);
        return 0;
    }
    if (message == WM_SYSCOMMAND || message == WM_SYSCHAR || message == WM_PAINT)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    return 0;
}

void clickButton(HWND dialog, int id) {
    sendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

void deliverDialogAnswer(HWND dialog, const rc::DialogTemplate& layout, ModalAnswer answer) {
    switch (answer) {
    case ModalAnswer::OkButton:
        if (findControl(layout, IDOK) != nullptr) {
            clickButton(dialog, IDOK);
        } else {
            record([](auto& r) { r.note("the dialog has no OK button to click; Enter pressed instead"); });
            clickButton(dialog, defaultButtonId(layout));
        }
        break;
    case ModalAnswer::Enter:
        clickButton(dialog, defaultButtonId(layout));
        break;
    case ModalAnswer::Escape:
        clickButton(dialog, IDCANCEL);
        break;
    case ModalAnswer::CloseBox:
        sendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
}

HWND createDialogWindow(const rc::DialogTemplate& layout, HWND owner, DLGPROC proc) {
    State& st = state();
    Window w;
    w.number = static_cast<int>(st.windows.size()) + 1;
    w.alive = true;
    w.isDialog = true;
    w.className = "#32770";  // the system's dialog class
    w.title = layout.caption;
    w.style = layout.style;
    w.proc = dialogWindowProc;
    w.owner = owner;
    w.dialogProc = proc;
    w.layout = &layout;
    st.windows.push_back(w);
    return toHwnd(w.number);
}

// ---- the Open dialog's buffer

// A failed Open dialog: CommDlgExtendedError answers `error` until the next dialog.
FileDialogOutcome dialogFailed(DWORD error, std::string why) {
    state().commonDialogError = error;
    return {FALSE, {}, 0, std::move(why)};
}

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

FileDialogOutcome bufferTooSmall(OPENFILENAMEA& ofn, std::size_t needed) {
    // FNERR_BUFFERTOOSMALL: the first two bytes of the buffer receive the size needed.
    if (ofn.nMaxFile >= 2) {
        auto size = static_cast<WORD>(std::min<std::size_t>(needed, 0xFFFF));
        ofn.lpstrFile[0] = static_cast<char>(size & 0xFF);
        ofn.lpstrFile[1] = static_cast<char>(size >> 8);
    }
    return dialogFailed(FNERR_BUFFERTOOSMALL, "the selection needs " + std::to_string(needed) +
                                                  " characters; nMaxFile is " + std::to_string(ofn.nMaxFile) +
                                                  " (FNERR_BUFFERTOOSMALL)");
}

WORD extensionOffset(const std::string& path, std::size_t nameOffset) {
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameOffset) return static_cast<WORD>(path.size());
    return dot + 1 == path.size() ? 0 : static_cast<WORD>(dot + 1);
}

// One file: its full path, nFileOffset at the name inside it.
FileDialogOutcome writeOneFile(OPENFILENAMEA& ofn, const std::string& path) {
    std::size_t needed = path.size() + 1;
    if (needed > ofn.nMaxFile) return bufferTooSmall(ofn, needed);
    std::memcpy(ofn.lpstrFile, path.c_str(), needed);
    std::size_t slash = path.rfind('/');
    std::size_t nameOffset = slash == std::string::npos ? 0 : slash + 1;
    if (nameOffset > 0xFFFF) return dialogFailed(FNERR_INVALIDFILENAME, "the path is too long for nFileOffset (FNERR_INVALIDFILENAME)");
    ofn.nFileOffset = static_cast<WORD>(nameOffset);
    ofn.nFileExtension = extensionOffset(path, nameOffset);
    if (ofn.lpstrFileTitle != nullptr && ofn.nMaxFileTitle > 0) {
        std::size_t n = std::min<std::size_t>(path.size() - nameOffset, ofn.nMaxFileTitle - 1);
        std::memcpy(ofn.lpstrFileTitle, path.c_str() + nameOffset, n);
        ofn.lpstrFileTitle[n] = '\0';
    }
    return {TRUE, std::string_view(ofn.lpstrFile, needed), ofn.nFileOffset, {}};
}

// Several files (OFN_EXPLORER | OFN_ALLOWMULTISELECT): the folder, a terminator, each name
// with its terminator, one more terminator; nFileOffset is the folder's length plus one.
FileDialogOutcome writeSeveralFiles(OPENFILENAMEA& ofn, const std::string& folder,
                                    const std::vector<std::string>& names) {
    std::size_t needed = folder.size() + 2;
    for (const std::string& n : names) needed += n.size() + 1;
    if (needed > ofn.nMaxFile) return bufferTooSmall(ofn, needed);
    if (folder.size() + 1 > 0xFFFF)
        return dialogFailed(FNERR_INVALIDFILENAME, "the folder is too long for nFileOffset (FNERR_INVALIDFILENAME)");
    char* out = ofn.lpstrFile;
    std::memcpy(out, folder.c_str(), folder.size() + 1);
    out += folder.size() + 1;
    for (const std::string& n : names) {
        std::memcpy(out, n.c_str(), n.size() + 1);
        out += n.size() + 1;
    }
    *out = '\0';
    ofn.nFileOffset = static_cast<WORD>(folder.size() + 1);
    ofn.nFileExtension = 0;
    return {TRUE, std::string_view(ofn.lpstrFile, needed), ofn.nFileOffset, {}};
}

// The deepest folder that holds every path. A desktop's chooser can select across folders
// (recent files, a search); the buffer has one folder, so the names are written relative
// to it ("sub/a.dat"), and folder + separator + name is each file's full path again.
bool insideFolder(const std::string& path, const std::string& folder) {
    if (folder == "/") return path.starts_with('/');
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

std::string commonFolder(const std::vector<std::string>& paths) {
    std::string folder = folderOf(paths.front());
    for (const std::string& path : paths)
        while (!insideFolder(path, folder) && folder != "/" && folder != ".") folder = folderOf(folder);
    return folder;
}

std::vector<std::string> namesIn(const std::string& folder, const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    std::size_t skip = folder == "/" ? 1 : folder.size() + 1;
    for (const std::string& path : paths) names.push_back(path.substr(skip));
    return names;
}

FileDialogOutcome writeChoice(OPENFILENAMEA& ofn, const FileChoice& choice, std::string& chosenFolder) {
    if (!choice.chosen || choice.paths.empty()) return {FALSE, {}, 0, {}};
    if (choice.paths.size() == 1) {
        chosenFolder = folderOf(choice.paths.front());
        return writeOneFile(ofn, choice.paths.front());
    }
    if (!(ofn.Flags & OFN_ALLOWMULTISELECT))
        return dialogFailed(CDERR_DIALOGFAILURE, "several files chosen but the dialog allows only one (CDERR_DIALOGFAILURE)");
    chosenFolder = commonFolder(choice.paths);
    return writeSeveralFiles(ofn, chosenFolder, namesIn(chosenFolder, choice.paths));
}

std::vector<OpenDialogFacts::Filter> filtersOf(LPCSTR filter) {
    std::vector<OpenDialogFacts::Filter> filters;
    if (filter == nullptr) return filters;
    // Pairs of description and pattern; an empty description ends the list.
    for (const char* p = filter; *p != '\0';) {
        const char* pattern = p + std::strlen(p) + 1;
        filters.push_back({displayText(p), displayText(pattern)});
        if (*pattern == '\0') break;
        p = pattern + std::strlen(pattern) + 1;
    }
    return filters;
}

// The extension a saved name without one takes: the chosen filter's when its first
// pattern is "*." and a plain extension, else the caller's.
std::string defaultExtension(const qv::OpenDialogFacts& facts, DWORD chosenFilter, const char* callers) {
    const DWORD index = chosenFilter != 0 ? chosenFilter : facts.filterIndex;
    if (index == 0 || index > facts.filters.size()) return callers;
    const std::string& patterns = facts.filters[index - 1].pattern;
    const std::string first = patterns.substr(0, patterns.find(';'));
    const bool plain = first.starts_with("*.") && first.size() > 2 &&
                       first.find_first_of("*?.", 2) == std::string::npos;
    return plain ? first.substr(2) : std::string(callers);
}

// The filter the dialog starts with, from 1: nFilterIndex, or the first filter when it is 0
// or names none of them.
DWORD startingFilter(DWORD asked, std::size_t filters) {
    if (filters == 0) return 0;
    return asked >= 1 && asked <= filters ? asked : 1;
}

OpenDialogFacts openDialogFacts(const OPENFILENAMEA& ofn) {
    std::vector<OpenDialogFacts::Filter> filters = filtersOf(ofn.lpstrFilter);
    const DWORD filterIndex = startingFilter(ofn.nFilterIndex, filters.size());
    return OpenDialogFacts{ofn.hwndOwner,
                           ofn.lpstrTitle ? displayText(ofn.lpstrTitle) : std::string(),
                           std::move(filters),
                           filterIndex,
                           ofn.lpstrInitialDir ? std::string(ofn.lpstrInitialDir) : std::string(),
                           (ofn.Flags & OFN_ALLOWMULTISELECT) != 0,
                           ofn.nMaxFile,
                           ofn.Flags};
}

// Without OFN_NOCHANGEDIR the dialog leaves the process in the chosen files' folder.
void changeDirectory(const std::string& folder) {
    std::error_code ec;
    std::filesystem::path before = std::filesystem::current_path(ec);
    if (chdir(folder.c_str()) != 0) return;
    if (std::filesystem::current_path(ec) != before) record([&](auto& r) { r.directoryChanged(folder); });
}

// Dialog units to pixels from the dialog font's base units, rounded as MulDiv rounds.
LONG dialogUnits(int units, LONG base, int perBase) {
    long long scaled = static_cast<long long>(units) * base;
    return static_cast<LONG>((scaled >= 0 ? scaled + perBase / 2 : scaled - perBase / 2) / perBase);
}

RECT dialogRect(int x, int y, int cx, int cy, const TEXTMETRICA& font) {
    LONG left = dialogUnits(x, font.tmAveCharWidth, 4);
    LONG top = dialogUnits(y, font.tmHeight, 8);
    return {left, top, left + dialogUnits(cx, font.tmAveCharWidth, 4), top + dialogUnits(cy, font.tmHeight, 8)};
}

DialogFacts dialogFacts(HWND dialog, HWND owner, const rc::DialogTemplate& layout) {
    TEXTMETRICA font = qv::backend().textMetrics(dialog);
    DialogFacts facts{dialog, owner, &layout, displayText(layout.caption),
                      dialogRect(layout.x, layout.y, layout.cx, layout.cy, font), {}};
    for (int i = 0; i < layout.controlCount; ++i) {
        const rc::DialogControl& c = layout.controls[i];
        facts.controls.push_back(ControlFacts{nullptr, &c, dialogRect(c.x, c.y, c.cx, c.cy, font),
                                              displayText(c.text),
                                              c.iconId ? rc::findIcon(static_cast<WORD>(c.iconId)) : nullptr});
    }
    return facts;
}

// ---- modeless dialogs: their controls are child windows

bool isEdit(const rc::DialogControl& c) { return std::strcmp(c.className, "Edit") == 0; }
bool isReadOnly(const rc::DialogControl& c) { return (c.style & ES_READONLY) != 0; }

void notifyParent(Window& control, WORD code) {
    postMessage(control.owner, WM_COMMAND, MAKEWPARAM(control.controlId, code),
                reinterpret_cast<LPARAM>(toHwnd(control.number)));
}

// The edit control's own handling of typed characters: printable ones are added, a
// backspace takes the last one away; the dialog hears EN_CHANGE. A read-only field keeps
// its text.
LRESULT CALLBACK editWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = findWindow(hwnd);
    if (w != nullptr && message == EM_SETSEL) {
        qv::backend().controlTextSelected(hwnd, static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    }
    if (w == nullptr || message != WM_CHAR || isReadOnly(*w->control)) return 0;
    auto c = static_cast<unsigned char>(wParam);
    if (c == VK_BACK) {
        if (w->text.empty()) return 0;
        w->text.pop_back();
    } else if (c >= 0x20) {
        w->text.push_back(static_cast<char>(c));
    } else {
        return 0;
    }
    controlTextChanged(*w);
    notifyParent(*w, EN_CHANGE);
    return 0;
}

LRESULT CALLBACK staticWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

HWND createControlWindow(HWND dialog, const rc::DialogControl& c, const RECT& pixels) {
    State& st = state();
    Window w;
    w.number = static_cast<int>(st.windows.size()) + 1;
    w.alive = true;
    w.isControl = true;
    w.className = c.className;
    w.text = c.text;
    w.style = c.style;
    w.proc = isEdit(c) ? editWindowProc : staticWindowProc;
    w.owner = dialog;
    w.controlId = c.id;
    w.control = &c;
    w.clientWidth = pixels.right - pixels.left;
    w.clientHeight = pixels.bottom - pixels.top;
    w.visible = true;
    st.windows.push_back(w);
    return toHwnd(w.number);
}

// The controls of a dialog that Tab visits, in template order.
std::vector<Window*> tabStops(HWND dialog) {
    std::vector<Window*> stops;
    for (Window& w : state().windows)
        if (w.alive && w.isControl && w.owner == dialog && (w.style & WS_TABSTOP)) stops.push_back(&w);
    return stops;
}

void moveFocus(HWND dialog, bool backwards) {
    std::vector<Window*> stops = tabStops(dialog);
    Window* d = findWindow(dialog);
    if (stops.empty() || d == nullptr) return;
    auto at = std::find_if(stops.begin(), stops.end(), [&](Window* w) { return toHwnd(w->number) == d->focus; });
    std::size_t index = at == stops.end() ? 0 : static_cast<std::size_t>(at - stops.begin());
    std::size_t n = stops.size();
    std::size_t next = at == stops.end() ? (backwards ? n - 1 : 0) : (backwards ? (index + n - 1) % n : (index + 1) % n);
    dialogFocus(toHwnd(stops[next]->number));
}

// Enter: the focused push button, else the default push button, else IDOK.
int enterCommand(const Window& dialog) {
    if (const Window* f = findWindow(dialog.focus); f && std::strcmp(f->control->className, "Button") == 0)
        return f->controlId;
    return defaultButtonId(*dialog.layout);
}

bool belongsTo(HWND hwnd, HWND dialog) {
    if (hwnd == dialog) return true;
    const Window* w = findWindow(hwnd);
    return w != nullptr && w->isControl && w->owner == dialog;
}

// Every dialog's controls are child windows of their own, modal or modeless, so that the
// dialog procedure reaches them with GetDlgItem, SetDlgItemTextA and GetDlgItemTextA.
void showWithControls(HWND dialog, qv::DialogFacts facts, bool modeless) {
    facts.modeless = modeless;
    for (qv::ControlFacts& c : facts.controls) c.hwnd = createControlWindow(dialog, *c.control, c.pixels);
    // A modeless dialog is a top-level window that paints; a modal one is the backend's.
    if (modeless) {
        Window* w = findWindow(dialog);
        w->modeless = true;
        // The template's place is the window's top-left corner from the owner's client
        // area; its size is the client area's, the frame and caption come around it.
        const Window* owner = findWindow(facts.owner);
        POINT origin = owner ? clientOrigin(*owner) : POINT{0, 0};
        w->windowRect = outerFromClient(*w, origin.x + facts.pixels.left, origin.y + facts.pixels.top,
                                        facts.pixels.right - facts.pixels.left, facts.pixels.bottom - facts.pixels.top);
        w->normalRect = w->windowRect;
        clientFromOuter(*w);
        w->visible = (facts.layout->style & WS_VISIBLE) != 0;
    }
    qv::backend().dialogShown(facts);
}

// WM_INITDIALOG returning TRUE asks for the focus on the first control Tab visits.
void initDialog(HWND dialog, LPARAM initParam) {
    if (sendMessage(dialog, WM_INITDIALOG, 0, initParam) == FALSE) return;
    std::vector<Window*> stops = tabStops(dialog);
    if (!stops.empty()) dialogFocus(toHwnd(stops.front()->number));
}

}  // namespace

void controlTextChanged(Window& control) {
    qv::backend().controlTextSet(toHwnd(control.number), displayText(control.text));
}

}  // namespace qv::detail

using namespace qv::detail;

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    disable(hWnd);
    const char* text = lpText ? lpText : "";
    qv::ModalReply reply = qv::backend().runMessageBox(
        qv::MessageBoxFacts{hWnd, text, lpCaption, uType, qv::displayText(text),
                            qv::displayText(lpCaption ? lpCaption : DEFAULT_MESSAGE_BOX_CAPTION)});
    int result = messageBoxResult(uType, reply.answer);
    record([&](auto& r) { r.messageBoxAnswered(reply, result); });
    enable(hWnd);
    return result;
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
    const qv::rc::DialogTemplate* layout =
        IS_INTRESOURCE(lpTemplateName) ? qv::rc::findDialog(qv::detail::resourceNumber(lpTemplateName)) : nullptr;
    if (layout == nullptr) return -1;
    if (hWndParent != nullptr && findWindow(hWndParent) == nullptr) return 0;
    HWND dialog = createDialogWindow(*layout, hWndParent, lpDialogFunc);
    disable(hWndParent);
    showWithControls(dialog, dialogFacts(dialog, hWndParent, *layout), false);
    initDialog(dialog, dwInitParam);
    // The dialog's own modal loop: messages for every window of the thread are dispatched
    // (the owner still repaints), but without the program's accelerator table.
    for (;;) {
        qv::pumpPendingMessages();
        Window* w = findWindow(dialog);
        if (w == nullptr || w->dialogEnded) break;
        qv::ModalReply reply = qv::backend().awaitDialogAnswer(dialog);
        deliverDialogAnswer(dialog, *layout, reply.answer);
        w = findWindow(dialog);
        if (w == nullptr || w->dialogEnded) break;
    }
    Window* w = findWindow(dialog);
    INT_PTR result = w ? w->dialogResult : 0;
    DestroyWindow(dialog);
    enable(hWndParent);
    qv::backend().dialogEnded(dialog, result);
    return result;
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    Window* w = findWindow(hDlg);
    if (w == nullptr || !w->isDialog) return FALSE;
    w->dialogEnded = true;
    w->dialogResult = nResult;
    return TRUE;
}

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn) {
    state().commonDialogError = 0;
    if (lpofn == nullptr ||
        (lpofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A && lpofn->lStructSize != sizeof(OPENFILENAMEA))) {
        reportFault("GetOpenFileNameA: lStructSize is neither the 4.0 nor the full structure size");
        state().commonDialogError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (lpofn->lpstrFile == nullptr || lpofn->nMaxFile == 0) {
        reportFault("GetOpenFileNameA: no file-name buffer");
        state().commonDialogError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // The dialog could not be made at all: the person never sees it.
    if (injectedFailure(qv::OutsideCall::GetOpenFileNameA, [] { return "the dialog could not be created (CDERR_DIALOGFAILURE)"; })) {
        state().commonDialogError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    disable(lpofn->hwndOwner);
    const qv::OpenDialogFacts facts = openDialogFacts(*lpofn);
    qv::FileChoice choice = qv::backend().runOpenDialog(facts);
    std::string chosenFolder;
    qv::FileDialogOutcome outcome = writeChoice(*lpofn, choice, chosenFolder);
    if (outcome.result) lpofn->nFilterIndex = choice.filterIndex != 0 ? choice.filterIndex : facts.filterIndex;
    record([&](auto& r) { r.openDialogAnswered(choice, outcome); });
    if (outcome.result && !(lpofn->Flags & OFN_NOCHANGEDIR)) changeDirectory(chosenFolder);
    enable(lpofn->hwndOwner);
    return outcome.result;
}

DWORD WINAPI CommDlgExtendedError() { return state().commonDialogError; }

// ---- modeless dialogs

HWND WINAPI CreateDialogParamA(HINSTANCE, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
    const qv::rc::DialogTemplate* layout =
        IS_INTRESOURCE(lpTemplateName) ? qv::rc::findDialog(qv::detail::resourceNumber(lpTemplateName)) : nullptr;
    if (layout == nullptr) return nullptr;
    if (hWndParent != nullptr && findWindow(hWndParent) == nullptr) return nullptr;
    HWND dialog = createDialogWindow(*layout, hWndParent, lpDialogFunc);
    showWithControls(dialog, dialogFacts(dialog, hWndParent, *layout), true);
    initDialog(dialog, dwInitParam);
    if (Window* shown = findWindow(dialog)) invalidateClient(*shown, nullptr, true);
    return dialog;
}

BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
    Window* d = findWindow(hDlg);
    if (d == nullptr || !d->isDialog || lpMsg == nullptr || !belongsTo(lpMsg->hwnd, hDlg)) return FALSE;
    if (lpMsg->message == WM_KEYDOWN) {
        switch (lpMsg->wParam) {
        case VK_TAB: moveFocus(hDlg, state().keys.shift); return TRUE;
        case VK_RETURN: sendMessage(hDlg, WM_COMMAND, MAKEWPARAM(enterCommand(*d), BN_CLICKED), 0); return TRUE;
        case VK_ESCAPE: sendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); return TRUE;
        default: break;
        }
    }
    DispatchMessageA(lpMsg);
    return TRUE;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    for (Window& w : state().windows)
        if (w.alive && w.isControl && w.owner == hDlg && w.controlId == nIDDlgItem) return toHwnd(w.number);
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
    Window* w = findWindow(hWnd);
    return w != nullptr && w->isControl ? w->controlId : 0;
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    Window* w = findWindow(hWnd);
    if (w == nullptr) return FALSE;
    const char* text = lpString ? lpString : "";
    if (!w->isControl) {
        w->title = text;
        return TRUE;
    }
    w->text = text;
    controlTextChanged(*w);
    // An edit control tells its dialog of every change, the program's own included.
    if (isEdit(*w->control)) notifyParent(*w, EN_CHANGE);
    return TRUE;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    Window* w = findWindow(hWnd);
    if (w == nullptr || lpString == nullptr || nMaxCount <= 0) return 0;
    const std::string& text = w->isControl ? w->text : w->title;
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(nMaxCount - 1));
    std::memcpy(lpString, text.data(), n);
    lpString[n] = '\0';
    return static_cast<int>(n);
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
    return SetWindowTextA(GetDlgItem(hDlg, nIDDlgItem), lpString);
}

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
    HWND control = GetDlgItem(hDlg, nIDDlgItem);
    if (control == nullptr) {
        if (lpString != nullptr && cchMax > 0) lpString[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(control, lpString, cchMax));
}

HWND WINAPI SetFocus(HWND hWnd) {
    Window* w = findWindow(hWnd);
    if (w == nullptr) return nullptr;
    HWND previous = GetFocus();
    if (w->isControl) {
        if (Window* d = findWindow(w->owner)) d->focus = hWnd;
        qv::backend().focusSet(hWnd);
    }
    return previous;
}

HWND WINAPI GetFocus() {
    if (HWND dialog = qv::newestModelessDialog()) return findWindow(dialog)->focus;
    return nullptr;
}

BOOL WINAPI IsWindow(HWND hWnd) { return findWindow(hWnd) != nullptr ? TRUE : FALSE; }

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
    if (findWindow(hWnd) == nullptr) return FALSE;
    qv::backend().windowShown(hWnd, SW_SHOW);
    return TRUE;
}

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
    Window* w = findWindow(hDlg);
    if (w == nullptr || !w->isDialog || lpRect == nullptr) return FALSE;
    TEXTMETRICA font = qv::backend().textMetrics(hDlg);
    // Each coordinate on its own, horizontal ones by a quarter of the average character
    // width, vertical ones by an eighth of its height.
    *lpRect = RECT{dialogUnits(lpRect->left, font.tmAveCharWidth, 4), dialogUnits(lpRect->top, font.tmHeight, 8),
                   dialogUnits(lpRect->right, font.tmAveCharWidth, 4), dialogUnits(lpRect->bottom, font.tmHeight, 8)};
    return TRUE;
}

HWND WINAPI GetParent(HWND hWnd) {
    Window* w = findWindow(hWnd);
    return w != nullptr ? w->owner : nullptr;
}

BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) {
    if (lpofn == nullptr ||
        (lpofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A && lpofn->lStructSize != sizeof(OPENFILENAMEA))) {
        reportFault("GetSaveFileNameA: lStructSize is neither the 4.0 nor the full structure size");
        return FALSE;
    }
    if (lpofn->lpstrFile == nullptr || lpofn->nMaxFile == 0) {
        reportFault("GetSaveFileNameA: no file-name buffer");
        return FALSE;
    }
    disable(lpofn->hwndOwner);
    qv::OpenDialogFacts facts = openDialogFacts(*lpofn);
    facts.multipleSelection = false;
    qv::FileChoice choice = qv::backend().runSaveDialog(facts);
    // A name typed without an extension takes the default extension: that of the filter
    // chosen last when it names one ("*.svg"), as the dialog follows the person's choice of
    // file type, else lpstrDefExt's.
    if (choice.chosen && choice.paths.size() == 1 && lpofn->lpstrDefExt != nullptr && *lpofn->lpstrDefExt != '\0') {
        std::string& path = choice.paths.front();
        std::size_t slash = path.rfind('/');
        std::size_t dot = path.rfind('.');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            path += "." + defaultExtension(facts, choice.filterIndex, lpofn->lpstrDefExt);
    }
    qv::FileDialogOutcome outcome = choice.chosen && choice.paths.size() == 1 ? writeOneFile(*lpofn, choice.paths.front())
                                                                               : qv::FileDialogOutcome{FALSE, {}, 0, {}};
    // The filter the person left chosen comes back in nFilterIndex.
    if (outcome.result) lpofn->nFilterIndex = choice.filterIndex != 0 ? choice.filterIndex : facts.filterIndex;
    record([&](auto& r) { r.saveDialogAnswered(choice, outcome); });
    enable(lpofn->hwndOwner);
    return outcome.result;
}

namespace qv {

InputResult editControl(HWND control, std::string_view text) {
    Window* w = findWindow(control);
    if (w == nullptr || !w->isControl || !isEdit(*w->control)) return InputResult::NoWindow;
    if (isReadOnly(*w->control)) return InputResult::WindowDisabled;
    w->text.assign(text);
    if (Window* d = findWindow(w->owner)) d->focus = control;
    notifyParent(*w, EN_CHANGE);
    return InputResult::Delivered;
}

InputResult clickControl(HWND control) {
    Window* w = findWindow(control);
    if (w == nullptr || !w->isControl) return InputResult::NoWindow;
    notifyParent(*w, BN_CLICKED);
    return InputResult::Delivered;
}

InputResult focusControl(HWND control) {
    Window* w = findWindow(control);
    if (w == nullptr || !w->isControl) return InputResult::NoWindow;
    if (Window* d = findWindow(w->owner)) d->focus = control;
    return InputResult::Delivered;
}

HWND newestModelessDialog() {
    auto& windows = state().windows;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (it->alive && it->modeless) return toHwnd(it->number);
    return nullptr;
}

HWND focusedControl(HWND dialog) {
    Window* w = findWindow(dialog);
    return w != nullptr ? w->focus : nullptr;
}

const rc::DialogControl* controlLayout(HWND control) {
    Window* w = findWindow(control);
    return w != nullptr && w->isControl ? w->control : nullptr;
}

}  // namespace qv
