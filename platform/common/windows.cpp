// Window classes, windows, the thread's message queue, update regions and WM_PAINT, and
// the default window procedure, with the semantics the Win32 documentation gives them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/common/desktop.h"
#include "platform/common/recording.h"
#include "platform/common/state.h"

namespace qv::detail {
namespace {

// Window handles are HWND_BASE plus the window number times HANDLE_STEP, so window 3 is 0x10000 +
// 3 * 16 = 0x10030. Paint device contexts use the same step from HDC_BASE, which lets windowOfDc
// shift a DC back into a window handle. findWindow and windowName undo this arithmetic.
constexpr std::uintptr_t HWND_BASE = 0x10000;
constexpr std::uintptr_t HDC_BASE = 0x20000;
constexpr std::uintptr_t HANDLE_STEP = 16;
// RegisterClassExA gives each class FIRST_ATOM plus its index in the class list, so the first
// class gets 0xC000 and the second 0xC001. findClass compares a MAKEINTRESOURCE class name against
// this atom.
constexpr ATOM FIRST_ATOM = 0xC000;  // registered class atoms start here on Windows

// The default window (CW_USEDEFAULT): at the screen's top-left corner, client 640 x 480.
constexpr LONG DEFAULT_LEFT = 0;
constexpr LONG DEFAULT_TOP = 0;
// placeWindow turns this client size into the default outer size through outerFromClient. For a
// captioned window with a menu that is 640 + 2 * 4 = 648 wide and 480 + 4 + 20 + 20 + 4 = 528
// tall.
constexpr LONG DEFAULT_CLIENT_WIDTH = 640;
constexpr LONG DEFAULT_CLIENT_HEIGHT = 480;

// Where Windows parks a minimized top-level window, and the size of its icon bar.
constexpr LONG ICONIC_POS = -32000;
// minimize parks the outer rectangle at (-32000, -32000, -31840, -31972). It sets the client size
// to 0 directly instead of deriving it from this box.
constexpr LONG ICONIC_WIDTH = 160;
constexpr LONG ICONIC_HEIGHT = 28;

// A RECT{} is empty, and that is how an update region says nothing is left to paint.
bool isEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// An empty side is ignored, so a cleared update region does not pull the union out to the origin.
// For example, {} united with {10,10,20,20} gives {10,10,20,20}, not {0,0,20,20}.
RECT unite(const RECT& a, const RECT& b) {
    if (isEmpty(a)) return b;
    if (isEmpty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Rectangles that do not overlap collapse to RECT{}, so callers only need to test isEmpty.
RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return isEmpty(r) ? RECT{} : r;
}

// A window with its update region still set after WM_PAINT never called BeginPaint:
// Windows would send WM_PAINT forever. We report the fault and validate, so a scripted
// run ends instead of spinning.
void checkPaintValidated(Window& w, int paintsBefore) {
    // The count of BeginPaint calls taken before the dispatch is the test. A handler that called
    // BeginPaint at all is never reported, even if it invalidated again afterwards.
    if (w.alive && hasUpdate(w) && w.paintsBegun == paintsBefore) {
        reportFault("WM_PAINT of " + qv::windowName(toHwnd(w.number)) +
                                  " left the update region invalid (no BeginPaint)");
        // Clearing the region stops windowNeedingPaint from choosing this window again on the next
        // GetMessageA or pump.
        w.update = RECT{};
        w.erasePending = false;
    }
}

// The scan runs in creation order, so the lowest-numbered window with a pending region is painted
// first. Hidden windows, minimised windows, modal dialogs and controls are never chosen here.
Window* windowNeedingPaint() {
    for (Window& w : state().windows)
        if (w.alive && w.visible && !w.minimized && (!w.isDialog || w.modeless) && !w.isControl && hasUpdate(w))
            return &w;
    return nullptr;
}

// The next posted message; the keys held with it become the keys held now.
bool takePosted(MSG& msg) {
    // The queue is first in, first out. The modifier state is replaced with the one stored at
    // posting time, so GetKeyState answers for the moment the message was made and not for now.
    State& st = state();
    if (st.posted.empty()) return false;
    msg = st.posted.front().msg;
    st.keys = st.posted.front().keys;
    st.posted.pop_front();
    return true;
}

// Atom names compare against the atom; string names use an exact, case-sensitive comparison.
// Registration refuses duplicate names, so at most one class matches.
const WindowClass* findClass(LPCSTR name) {
    for (const WindowClass& c : state().classes) {
        if (IS_INTRESOURCE(name) ? c.atom == qv::detail::resourceNumber(name) : c.name == name) return &c;
    }
    return nullptr;
}

// A numbered menu that has no table entry quietly becomes 0. Only a string menu name is reported
// as a fault.
WORD menuIdOf(LPCSTR menuName) {
    if (menuName == nullptr) return 0;
    if (IS_INTRESOURCE(menuName)) return rc::findMenu(qv::detail::resourceNumber(menuName)) ? qv::detail::resourceNumber(menuName) : 0;
    reportFault(std::string("menu named \"") + menuName +
                              "\": only numbered menus are in the resource tables");
    return 0;
}

// The caller's width and height are outer sizes. X and Y are defaulted together, and so are width
// and height: when x is CW_USEDEFAULT, y is ignored as well. menuId and style must be set before
// this call, because outerFromClient reads them.
void placeWindow(Window& w, int x, int y, int width, int height) {
    RECT r = outerFromClient(w, 0, 0, DEFAULT_CLIENT_WIDTH, DEFAULT_CLIENT_HEIGHT);
    LONG outerWidth = r.right - r.left;
    LONG outerHeight = r.bottom - r.top;
    LONG left = DEFAULT_LEFT;
    LONG top = DEFAULT_TOP;
    if (x != CW_USEDEFAULT) {
        left = x;
        top = y;
    }
    if (width != CW_USEDEFAULT) {
        outerWidth = width;
        outerHeight = height;
    }
    w.windowRect = {left, top, left + outerWidth, top + outerHeight};
    w.normalRect = w.windowRect;
    clientFromOuter(w);
}

// The early return keeps a second minimize from overwriting restoredRect with the parked box. The
// update region is dropped because a minimised window has no client area. WM_SIZE carries
// SIZE_MINIMIZED with an lParam of 0.
void minimize(Window& w) {
    if (w.minimized) return;
    w.restoredRect = w.windowRect;
    w.windowRect = {ICONIC_POS, ICONIC_POS, ICONIC_POS + ICONIC_WIDTH, ICONIC_POS + ICONIC_HEIGHT};
    w.minimized = true;
    w.clientWidth = 0;
    w.clientHeight = 0;
    w.update = RECT{};
    w.erasePending = false;
    sendMessage(toHwnd(w.number), WM_SIZE, SIZE_MINIMIZED, 0);
}

// The client size is recomputed before the invalidation, so the invalid area covers the restored
// size. normalRect is left alone for a maximised window, so it keeps its earlier normal place.
void restore(Window& w) {
    if (!w.minimized) return;
    w.minimized = false;
    w.windowRect = w.restoredRect;
    if (!w.maximized) w.normalRect = w.windowRect;
    clientFromOuter(w);
    invalidateClient(w, nullptr, true);
    sendMessage(toHwnd(w.number), WM_SIZE, SIZE_RESTORED, MAKELPARAM(w.clientWidth, w.clientHeight));
}

// Only the first showing invalidates the whole client area with erase, and that is what makes
// GetMessageA produce the window's first WM_PAINT.
void makeVisible(Window& w) {
    if (w.visible) return;
    w.visible = true;
    invalidateClient(w, nullptr, true);
}

// Edges are inclusive, so a rectangle contains itself.
bool contains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// A finished paint joins the window's display list. An erased paint hides every earlier
// paint inside its rectangle, and one over the whole client area hides them all.
void addToDisplay(Window& w, PaintLayer layer) {
    // A paint begun with no update region has an empty clip and leaves the display list unchanged.
    if (isEmpty(layer.clip)) return;  // nothing was to be painted
    if (layer.erased) {
        RECT client{0, 0, w.clientWidth, w.clientHeight};
        // Earlier layers wholly inside the erased clip are dropped; a layer only partly covered
        // stays. With client 640x480, an erased clip {0,0,100,100} removes an earlier layer
        // {10,10,50,50} but keeps {50,50,200,200}. A paint that did not erase never removes
        // anything.
        if (contains(layer.clip, client)) w.display.clear();
        std::erase_if(w.display, [&](const PaintLayer& earlier) { return contains(layer.clip, earlier.clip); });
    }
    w.display.push_back(std::move(layer));
}

// Alt + character that no accelerator took: the menu bar item with that mnemonic opens;
// with none, Windows beeps.
bool hasMnemonic(const char* text, char key) {
    // Only the first lone '&' decides the result, compared case-insensitively, and "&&" is a
    // literal ampersand that gets skipped. In "Save && &Quit" the key 'q' matches. A trailing '&'
    // matches nothing.
    for (const char* p = text; *p; ++p) {
        if (*p != '&') continue;
        if (p[1] == '&') {
            ++p;
            continue;
        }
        return p[1] != '\0' && std::tolower(static_cast<unsigned char>(p[1])) ==
                                   std::tolower(static_cast<unsigned char>(key));
    }
    return false;
}

// The key goes back to the toolkit that offered it, whose own menu bar opens that item.
void handBackAltKey(Window& w) {
    // The hand-back is moved out and cleared before it runs, so it runs at most once. One that
    // stores a new hand-back during the call is not wiped. handingBackKey is true only while it
    // runs.
    std::function<void()> handBack = std::move(w.altKeyHandBack);
    w.altKeyHandBack = nullptr;
    if (!handBack) return;
    state().handingBackKey = true;
    handBack();
    state().handingBackKey = false;
}

// Alt+space is only recorded. Otherwise only the top-level items of the window's menu are
// searched, and barIndex counts just those items: for File, Open (level 1), Edit, the item Edit
// has bar index 1. A window with no menu, or no matching item, beeps.
void keyMenu(Window& w, char key) {
    HWND hwnd = toHwnd(w.number);
    if (key == ' ') {
        record([&](auto& r) {
            r.note("system menu of " + qv::windowName(hwnd) + " opened by Alt+space and closed again");
        });
        return;
    }
    if (const rc::Menu* menu = rc::findMenu(w.menuId)) {
        int barIndex = 0;
        for (int i = 0; i < menu->count; ++i) {
            const rc::MenuItem& item = menu->items[i];
            if (item.level != 0) continue;
            if (hasMnemonic(item.text, key)) {
                record([&](auto& r) { r.menuOpenedByKey(hwnd, item, barIndex); });
                handBackAltKey(w);
                return;
            }
            ++barIndex;
        }
    }
    MessageBeep(MB_OK);
}

// The class's icon handles as the resource numbers of the program's icon groups.
WORD iconIdOf(HICON icon) { return iconGroupOf(icon); }

}  // namespace

// A function-local static gives one State per process, built on first use.
State& state() {
    static State st;
    return st;
}

// No check is made here; number 0 maps to HWND_BASE, which findWindow refuses.
HWND toHwnd(int number) {
    return reinterpret_cast<HWND>(HWND_BASE + static_cast<std::uintptr_t>(number) * HANDLE_STEP);
}

// Windows are never removed from the deque and numbers are never reused, so number - 1 is always
// the window's index. A destroyed window keeps its slot with alive false, so a stale handle gives
// null. Misaligned values, values below the first handle and numbers past the end are refused.
Window* findWindow(HWND hwnd) {
    auto value = reinterpret_cast<std::uintptr_t>(hwnd);
    if (value < HWND_BASE + HANDLE_STEP || (value - HWND_BASE) % HANDLE_STEP != 0) return nullptr;
    std::uintptr_t number = (value - HWND_BASE) / HANDLE_STEP;
    auto& windows = state().windows;
    if (number > windows.size()) return nullptr;
    Window& w = windows[number - 1];
    return w.alive ? &w : nullptr;
}

// Uses the same number as the window handle, from a different base, so each window has exactly one
// paint DC.
HDC paintDc(const Window& window) {
    return reinterpret_cast<HDC>(HDC_BASE + static_cast<std::uintptr_t>(window.number) * HANDLE_STEP);
}

// For example, HDC 0x20030 becomes HWND 0x10030, which is window 3. findWindow then checks
// alignment and liveness.
Window* windowOfDc(HDC hdc) {
    auto value = reinterpret_cast<std::uintptr_t>(hdc);
    if (value < HDC_BASE) return nullptr;
    return findWindow(reinterpret_cast<HWND>(value - HDC_BASE + HWND_BASE));
}

// Messages are delivered synchronously by calling the class procedure directly. A dead window, or
// one without a procedure, gives 0.
LRESULT sendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = findWindow(hwnd);
    if (w == nullptr || w->proc == nullptr) return 0;
    return w->proc(hwnd, message, wParam, lParam);
}

// The clock is advanced for every posted message, so MSG.time strictly increases, together with
// the WM_QUIT and WM_PAINT messages GetMessageA makes. The handle is not checked here;
// DispatchMessageA drops messages for dead windows.
void postMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, qv::KeyModifiers keys) {
    State& st = state();
    st.posted.push_back(PostedMessage{MSG{hwnd, message, wParam, lParam, ++st.clock, POINT{0, 0}}, keys});
}

bool hasUpdate(const Window& window) { return !isEmpty(window.update); }

// The area is clipped to the client area and kept as a bounding rectangle, so {0,0,10,10} and
// {100,100,110,110} become {0,0,110,110}. The erase request stays set until BeginPaint.
void invalidateClient(Window& window, const RECT* area, bool erase) {
    RECT client{0, 0, window.clientWidth, window.clientHeight};
    RECT r = area ? intersect(*area, client) : client;
    if (isEmpty(r)) return;
    window.update = unite(window.update, r);
    window.erasePending = window.erasePending || erase;
}

// Disabling nests: two modal boxes over the same window need two enables. enable never takes the
// count below zero.
void disable(HWND hwnd) {
    if (Window* w = findWindow(hwnd)) ++w->disabledBy;
}

void enable(HWND hwnd) {
    if (Window* w = findWindow(hwnd); w && w->disabledBy > 0) --w->disabledBy;
}

bool enabled(const Window& window) { return window.disabledBy == 0; }

// The caption is counted only when both WS_CAPTION bits are set. At (10,20) with a 100x50 client,
// a caption and a menu: above = 4 + 20 + 20 = 44, giving {10, 20, 118, 118}.
RECT outerFromClient(const Window& window, LONG left, LONG top, LONG width, LONG height) {
    LONG above = FRAME + ((window.style & WS_CAPTION) == WS_CAPTION ? CAPTION : 0) +
                 (window.menuId != 0 ? MENU_BAR : 0);
    return {left, top, left + width + 2 * FRAME, top + height + above + FRAME};
}

// A probe with a zero client area gives the total non-client width and height, which are
// subtracted from the outer rectangle. The result is clamped at 0 for rectangles smaller than the
// frame.
void clientFromOuter(Window& window) {
    RECT probe = outerFromClient(window, 0, 0, 0, 0);
    window.clientWidth = std::max<LONG>(0, window.windowRect.right - window.windowRect.left - probe.right);
    window.clientHeight =
        std::max<LONG>(0, window.windowRect.bottom - window.windowRect.top - probe.bottom);
}

// After the client area changed from oldWidth x oldHeight: all of it is repainted when the
// class asks for it in the direction that changed (or the window comes back from being
// minimised); otherwise only the newly uncovered strips.
void invalidateAfterResize(Window& w, LONG oldWidth, LONG oldHeight, bool everything) {
    // When the window shrinks, both strips are empty and nothing is invalidated. Growing 100x50 to
    // 120x50 without CS_HREDRAW invalidates only {100,0,120,50}; the strip below, {0,50,120,50},
    // is empty.
    bool redrawAll = everything || (w.clientWidth != oldWidth && (w.classStyle & CS_HREDRAW)) ||
                     (w.clientHeight != oldHeight && (w.classStyle & CS_VREDRAW));
    if (redrawAll) {
        invalidateClient(w, nullptr, true);
        return;
    }
    RECT right{oldWidth, 0, w.clientWidth, w.clientHeight};
    RECT below{0, oldHeight, w.clientWidth, w.clientHeight};
    invalidateClient(w, &right, true);
    invalidateClient(w, &below, true);
}

// A minimised window gets the new size in restoredRect, at the same top-left corner, and restore
// sends the WM_SIZE. Otherwise the top-left stays, maximized is cleared, and WM_SIZE carries the
// requested width and height.
void resizeClientArea(Window& w, LONG width, LONG height) {
    if (w.minimized) {
        w.restoredRect = outerFromClient(w, w.restoredRect.left, w.restoredRect.top, width, height);
        restore(w);
        return;
    }
    LONG oldWidth = w.clientWidth;
    LONG oldHeight = w.clientHeight;
    w.windowRect = outerFromClient(w, w.windowRect.left, w.windowRect.top, width, height);
    w.normalRect = w.windowRect;
    w.maximized = false;
    clientFromOuter(w);
    invalidateAfterResize(w, oldWidth, oldHeight, false);
    sendMessage(toHwnd(w.number), WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

// probe.bottom - FRAME is the non-client height above the client area. A captioned window with a
// menu at (10,20) has its client origin at (14, 64).
POINT clientOrigin(const Window& window) {
    RECT probe = outerFromClient(window, 0, 0, 0, 0);
    return {window.windowRect.left + FRAME, window.windowRect.top + probe.bottom - FRAME};
}

void minimizeWindow(Window& w) { minimize(w); }
void restoreWindow(Window& w) { restore(w); }

// What a real desktop reports after it moved, sized, minimised or restored a window.
void configureWindow(Window& w, const qv::WindowGeometry& g) {
    // minimize parks the window and sends WM_SIZE first. The desktop's reported rectangle then
    // replaces the parked box, and restoredRect keeps the place from before.
    if (g.state == qv::SizeState::Minimized) {
        if (!w.minimized) minimize(w);
        w.windowRect = g.outer;
        return;
    }
    bool wasMinimized = w.minimized;
    LONG oldWidth = w.clientWidth;
    LONG oldHeight = w.clientHeight;
    w.minimized = false;
    w.maximized = g.state == qv::SizeState::Maximized;
    w.windowRect = g.outer;
    // The normal rectangle follows the window only while it is neither minimised nor
    // maximised; a desktop's reports while iconified leave it alone.
    if (!w.maximized) w.normalRect = g.outer;
    // The client size is taken from the desktop's report instead of being derived with
    // outerFromClient.
    w.clientWidth = std::max<LONG>(0, g.clientWidth);
    w.clientHeight = std::max<LONG>(0, g.clientHeight);
    bool resized = w.clientWidth != oldWidth || w.clientHeight != oldHeight;
    // A window coming back from minimised always repaints in full and gets WM_SIZE, even when its
    // size is the same.
    if (!wasMinimized && !resized) return;  // moved only: nothing to repaint
    invalidateAfterResize(w, oldWidth, oldHeight, wasMinimized);
    WPARAM kind = g.state == qv::SizeState::Maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    sendMessage(toHwnd(w.number), WM_SIZE, kind, MAKELPARAM(w.clientWidth, w.clientHeight));
}

}  // namespace qv::detail

using namespace qv::detail;

// ---------------------------------------------------------------- classes and windows

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
    // Refused with 0: a wrong cbSize, no procedure, a null or numeric class name, or a name
    // already registered.
    if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXA) || wc->lpfnWndProc == nullptr ||
        wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName) ||
        findClass(wc->lpszClassName) != nullptr)
        return 0;
    State& st = state();
    // Classes are never unregistered, so atoms taken from the list size stay unique.
    auto atom = static_cast<ATOM>(FIRST_ATOM + st.classes.size());
    // The small icon falls back to the large one. System icons become 0 through iconGroupOf.
    st.classes.push_back(WindowClass{wc->lpszClassName, atom, wc->style, wc->lpfnWndProc, wc->hbrBackground,
                                     menuIdOf(wc->lpszMenuName), iconIdOf(wc->hIcon),
                                     iconIdOf(wc->hIconSm ? wc->hIconSm : wc->hIcon)});
    return atom;
}

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam) {
    const WindowClass* cls = lpClassName ? findClass(lpClassName) : nullptr;
    if (cls == nullptr) return nullptr;
    State& st = state();
    Window w;
    // size + 1 keeps the invariant findWindow relies on: a window's number is its deque index plus
    // one.
    w.number = static_cast<int>(st.windows.size()) + 1;
    w.alive = true;
    w.className = cls->name;
    w.title = lpWindowName ? lpWindowName : "";
    w.style = dwStyle;
    w.classStyle = cls->style;
    w.proc = cls->proc;
    w.background = cls->background;
    w.owner = hWndParent;
    // A top-level window without a menu of its own gets its class's menu.
    w.menuId = hMenu == nullptr ? cls->menuId : 0;
    w.iconId = cls->iconId;
    w.smallIconId = cls->smallIconId;
    placeWindow(w, X, Y, nWidth, nHeight);
    // The window is copied into the deque. `created` refers to the stored copy, and push_back on a
    // deque keeps existing references valid.
    st.windows.push_back(w);
    HWND hwnd = toHwnd(w.number);
    Window& created = st.windows.back();
    // The backend hears of the window before WM_CREATE, with flags saying whether the position and
    // the size were left to the default.
    qv::backend().windowCreated(qv::WindowFacts{hwnd, created.number, created.className.c_str(),
                                                created.title.c_str(), created.style, created.windowRect,
                                                RECT{0, 0, created.clientWidth, created.clientHeight},
                                                created.menuId, qv::rc::findMenu(created.menuId),
                                                qv::rc::findIcon(created.iconId), qv::rc::findIcon(created.smallIconId),
                                                X == CW_USEDEFAULT, nWidth == CW_USEDEFAULT});
    // The fields follow CREATESTRUCTA's order, with lpCreateParams first.
    CREATESTRUCTA cs{lpParam,           hInstance,  hMenu, hWndParent, nHeight, nWidth, Y, X,
                     static_cast<LONG>(dwStyle), lpWindowName, lpClassName, dwExStyle};
    // A WM_CREATE answer of -1 destroys the window, which sends WM_DESTROY, and the creation
    // returns null.
    if (sendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The WM_CREATE handler may have destroyed the window, and the WM_SIZE handler may do so too,
    // hence the second check before the window is shown.
    if (Window* live = findWindow(hwnd)) {
        // Windows follows WM_CREATE with the first WM_SIZE, before the window is shown.
        sendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(live->clientWidth, live->clientHeight));
    }
    if (findWindow(hwnd) == nullptr) return nullptr;
    // A WS_VISIBLE window is shown only after its first WM_SIZE.
    if (dwStyle & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// The return value is the window's earlier visibility. The backend hears every command, including
// ones handled only by the default case.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    Window* w = findWindow(hWnd);
    if (w == nullptr) return FALSE;
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    qv::backend().windowShown(hWnd, nCmdShow);
    switch (nCmdShow) {
    case SW_HIDE:
        w->visible = false;
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case 7:   // SW_SHOWMINNOACTIVE
    case 11:  // SW_FORCEMINIMIZE
        // A minimised window counts as visible, but it is never painted while minimised.
        w->visible = true;
        minimize(*w);
        break;
    // If the window was hidden, makeVisible invalidates first; restore then invalidates the
    // restored size if the window was minimised.
    case SW_RESTORE:
        makeVisible(*w);
        restore(*w);
        break;
    // SW_SHOWMAXIMIZED only shows the window here and leaves its size and its maximized flag
    // alone.
    default:  // normal, default, maximized (our desktop has one size for it) and the rest
        makeVisible(*w);
        break;
    }
    return wasVisible;
}

// WM_PAINT is sent synchronously only when something is pending. TRUE comes back either way. The
// window is looked up again because the handler may destroy it.
BOOL WINAPI UpdateWindow(HWND hWnd) {
    Window* w = findWindow(hWnd);
    if (w == nullptr) return FALSE;
    if (w->visible && !w->minimized && hasUpdate(*w)) {
        int before = w->paintsBegun;
        sendMessage(hWnd, WM_PAINT, 0, 0);
        if (Window* after = findWindow(hWnd)) checkPaintValidated(*after, before);
    }
    return TRUE;
}

// The destroying flag makes a DestroyWindow from inside the WM_DESTROY handler return FALSE. The
// window is hidden before WM_DESTROY so no paint chooses it, and it stays alive through the
// handler so the handle still works there.
BOOL WINAPI DestroyWindow(HWND hWnd) {
    Window* w = findWindow(hWnd);
    if (w == nullptr || w->destroying) return FALSE;
    w->destroying = true;
    w->visible = false;
    sendMessage(hWnd, WM_DESTROY, 0, 0);
    w = findWindow(hWnd);
    w->alive = false;
    State& st = state();
    // Messages still queued for the window are dropped, and clipboard ownership is given up.
    std::erase_if(st.posted, [hWnd](const PostedMessage& m) { return m.msg.hwnd == hWnd; });
    if (st.clipboard.owner == hWnd) st.clipboard.owner = nullptr;
    w->display.clear();
    w->paint.reset();
    w->altKeyHandBack = nullptr;
    // A dialog's controls go with it.
    for (Window& child : st.windows)
        if (child.alive && child.isControl && child.owner == hWnd) child.alive = false;
    // Only controls owned by the window go with it; owned top-level windows stay. The backend is
    // not told about modal dialogs.
    if (!w->isDialog || w->modeless) qv::backend().windowDestroyed(hWnd);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    Window* w = findWindow(hWnd);
    if (w == nullptr || lpRect == nullptr) return FALSE;
    *lpRect = RECT{0, 0, w->clientWidth, w->clientHeight};
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    Window* w = findWindow(hWnd);
    if (w == nullptr || lpRect == nullptr) return FALSE;
    *lpRect = w->windowRect;
    return TRUE;
}

BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl) {
    Window* w = findWindow(hWnd);
    // The length field must be set by the caller. Minimised takes precedence over maximised for
    // showCmd.
    if (w == nullptr || lpwndpl == nullptr || lpwndpl->length != sizeof(WINDOWPLACEMENT)) return FALSE;
    lpwndpl->flags = 0;
    lpwndpl->showCmd = static_cast<UINT>(w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    lpwndpl->ptMinPosition = w->minimized ? POINT{ICONIC_POS, ICONIC_POS} : POINT{-1, -1};
    lpwndpl->ptMaxPosition = POINT{-1, -1};
    lpwndpl->rcNormalPosition = w->normalRect;
    return TRUE;
}

// Only top-level windows and modeless dialogs are placed: a control keeps the place its
// dialog's template gave it. A minimised window's rectangle to come back to is what moves,
// as the parked icon stays where Windows parks it.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags) {
    // The insert-after handle and flags other than SWP_NOMOVE and SWP_NOSIZE are ignored. cx and
    // cy are outer sizes, clamped at 0. With SWP_NOSIZE, moving {10,20,118,118} to (50,60) gives
    // {50,60,158,158}.
    Window* w = findWindow(hWnd);
    if (w == nullptr) return FALSE;
    // Controls and modal dialogs are refused with a reported fault.
    if (w->isControl || (w->isDialog && !w->modeless)) {
        reportFault("SetWindowPos of " + qv::windowName(hWnd) + ": only top-level windows and modeless dialogs are placed");
        return FALSE;
    }
    RECT& moved = w->minimized ? w->restoredRect : w->windowRect;
    LONG left = (uFlags & SWP_NOMOVE) ? moved.left : X;
    LONG top = (uFlags & SWP_NOMOVE) ? moved.top : Y;
    LONG width = (uFlags & SWP_NOSIZE) ? moved.right - moved.left : std::max(0, cx);
    LONG height = (uFlags & SWP_NOSIZE) ? moved.bottom - moved.top : std::max(0, cy);
    moved = RECT{left, top, left + width, top + height};
    w->maximized = false;
    w->normalRect = moved;
    // A minimised window gets no backend notice and no WM_SIZE until it is restored.
    if (w->minimized) return TRUE;  // shown when the window comes back
    LONG oldWidth = w->clientWidth;
    LONG oldHeight = w->clientHeight;
    clientFromOuter(*w);
    qv::backend().windowPlaced(hWnd, w->windowRect);
    // A pure move tells the backend but neither repaints nor sends WM_SIZE.
    if (w->clientWidth == oldWidth && w->clientHeight == oldHeight) return TRUE;
    invalidateAfterResize(*w, oldWidth, oldHeight, false);
    sendMessage(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->clientWidth, w->clientHeight));
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    // lpRect is ignored for the null handle, and hidden windows are invalidated as well.
    if (hWnd == nullptr) {  // null: every window is redrawn
        for (Window& w : state().windows)
            if (w.alive) invalidateClient(w, nullptr, bErase != FALSE);
        return TRUE;
    }
    Window* w = findWindow(hWnd);
    if (w == nullptr) return FALSE;
    invalidateClient(*w, lpRect, bErase != FALSE);
    return TRUE;
}

// ---------------------------------------------------------------- the message queue

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND, UINT, UINT) {
    // The filter arguments are ignored. Posted messages come first, then WM_QUIT, then a
    // synthesized WM_PAINT, and only then does the call wait for input. Paints are not queued, so
    // WM_PAINT keeps coming back until the window validates. FALSE is returned only for WM_QUIT.
    State& st = state();
    for (;;) {
        if (takePosted(*lpMsg)) return TRUE;
        // The quit message comes once nothing is posted, ahead of any paint.
        if (st.quitPosted) {
            st.quitPosted = false;
            *lpMsg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(st.quitCode), 0, ++st.clock, POINT{0, 0}};
            return FALSE;
        }
        if (Window* w = windowNeedingPaint()) {
            *lpMsg = MSG{toHwnd(w->number), WM_PAINT, 0, 0, ++st.clock, POINT{0, 0}};
            return TRUE;
        }
        qv::backend().waitForInput();
    }
}

// Repeated calls overwrite the exit code, and GetMessageA still delivers only one WM_QUIT.
void WINAPI PostQuitMessage(int nExitCode) {
    State& st = state();
    st.quitPosted = true;
    st.quitCode = nExitCode;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
    // Our desktop delivers characters as WM_CHAR / WM_SYSCHAR already; a key message is
    // reported as translated, as Windows does for every key-down.
    return lpMsg && (lpMsg->message == WM_KEYDOWN || lpMsg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

// Messages for dead windows are dropped with 0. Only WM_PAINT goes through the validation check.
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
    if (lpMsg == nullptr) return 0;
    Window* w = findWindow(lpMsg->hwnd);
    if (w == nullptr) return 0;
    if (lpMsg->message != WM_PAINT) return sendMessage(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
    int before = w->paintsBegun;
    LRESULT result = sendMessage(lpMsg->hwnd, WM_PAINT, lpMsg->wParam, lpMsg->lParam);
    if (Window* after = findWindow(lpMsg->hwnd)) checkPaintValidated(*after, before);
    return result;
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return sendMessage(hWnd, Msg, wParam, lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Window* w = findWindow(hWnd);
    if (w == nullptr) return 0;
    switch (Msg) {
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off before it is compared.
        if ((wParam & 0xFFF0) == SC_CLOSE) sendMessage(hWnd, WM_CLOSE, 0, 0);
        if ((wParam & 0xFFF0) == SC_KEYMENU) keyMenu(*w, static_cast<char>(lParam));
        return 0;
    case WM_SYSCHAR:
        // The character arrives in lParam, and keyMenu narrows it to a char.
        sendMessage(hWnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 asks the window to close, through the same system command as its close box.
        if (wParam == VK_F4) postMessage(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_ERASEBKGND:
        // A class brush answers 1, which BeginPaint turns into fErase FALSE.
        return w->background != nullptr ? 1 : 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The default paint validates through BeginPaint, so windows whose WM_PAINT goes to
        // DefWindowProcA are never reported.
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- painting

HDC WINAPI BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint) {
    // The region is validated before WM_ERASEBKGND, so anything invalidated while erasing waits
    // for the next paint. fErase stays FALSE unless an erase was pending and WM_ERASEBKGND
    // returned 0. A DC is returned even when the region is empty.
    Window* w = findWindow(hWnd);
    if (w == nullptr || lpPaint == nullptr) return nullptr;
    *lpPaint = PAINTSTRUCT{};
    HDC hdc = paintDc(*w);
    bool erase = w->erasePending;
    lpPaint->hdc = hdc;
    lpPaint->rcPaint = w->update;
    // BeginPaint validates the whole update region.
    w->update = RECT{};
    w->erasePending = false;
    w->painting = true;
    ++w->paintsBegun;
    w->paint = qv::PaintLayer{lpPaint->rcPaint, erase, {}, {}};
    record([&](auto& r) { r.paintBegun(hWnd, lpPaint->rcPaint, erase); });
    if (erase) {
        bool erased = sendMessage(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) != 0;
        lpPaint->fErase = erased ? FALSE : TRUE;
    }
    return hdc;
}

// An EndPaint without a matching BeginPaint, or a second one, returns TRUE and does nothing. The
// clip is copied before the layer is moved into the display list, and the backend hears only of
// nonempty areas.
BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT*) {
    Window* w = findWindow(hWnd);
    if (w == nullptr) return FALSE;
    bool painting = w->painting;
    w->painting = false;
    if (!painting || !w->paint) return TRUE;
    RECT area = w->paint->clip;
    addToDisplay(*w, std::move(*w->paint));
    w->paint.reset();
    if (!isEmpty(area)) qv::backend().painted(hWnd, area);
    return TRUE;
}

// c counts bytes; a negative count is refused, and a null string with a count of 0 draws an empty
// text. The record gets the raw bytes, and the display gets them through displayText.
BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
    Window* w = windowOfDc(hdc);
    if (w == nullptr || !w->painting) {
        reportFault("TextOutA with a device context outside BeginPaint/EndPaint");
        return FALSE;
    }
    if (c < 0 || (lpString == nullptr && c > 0)) return FALSE;
    std::string_view bytes(lpString ? lpString : "", static_cast<std::size_t>(c));
    record([&](auto& r) { r.textDrawn(toHwnd(w->number), x, y, bytes); });
    if (w->paint) w->paint->texts.push_back(qv::DrawnText{x, y, qv::displayText(bytes)});
    return TRUE;
}

// The pixels are kept top-down as 0x00RRGGBB whatever the rows' order in the caller's
// bitmap; only uncompressed 32-bit bitmaps with the whole source are drawn.
int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                         DWORD rop) {
    // A negative biHeight means the rows run top-down. Other rows are flipped: with height 3,
    // output row 0 comes from source row 2. The alpha byte is cleared and the destination
    // rectangle is stored unchanged. The return value is the number of rows.
    Window* w = windowOfDc(hdc);
    if (w == nullptr || !w->painting) {
        reportFault("StretchDIBits with a device context outside BeginPaint/EndPaint");
        return 0;
    }
    if (lpBits == nullptr || lpbmi == nullptr || iUsage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
    const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    LONG width = h.biWidth;
    LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (h.biBitCount != 32 || h.biCompression != BI_RGB || width <= 0 || height <= 0 || xSrc != 0 || ySrc != 0 ||
        SrcWidth != width || SrcHeight != height)
        return 0;
    qv::DrawnImage image{RECT{xDest, yDest, xDest + DestWidth, yDest + DestHeight}, width, height, {}};
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const auto* bits = static_cast<const uint32_t*>(lpBits);
    for (LONG y = 0; y < height; ++y) {
        LONG source = h.biHeight < 0 ? y : height - 1 - y;
        std::memcpy(&image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)],
                    bits + static_cast<std::size_t>(source) * static_cast<std::size_t>(width),
                    static_cast<std::size_t>(width) * sizeof(uint32_t));
    }
    for (uint32_t& p : image.pixels) p &= 0x00FFFFFFu;
    record([&](auto& r) { r.imageDrawn(toHwnd(w->number), image); });
    if (w->paint) w->paint->images.push_back(std::move(image));
    return static_cast<int>(height);
}

// The metrics come from the backend for the DC's window.
BOOL WINAPI GetTextMetricsA(HDC hdc, TEXTMETRICA* lptm) {
    if (windowOfDc(hdc) == nullptr || lptm == nullptr) return FALSE;
    *lptm = qv::backend().textMetrics(toHwnd(windowOfDc(hdc)->number));
    return TRUE;
}

// ---------------------------------------------------------------- for backends

namespace qv {

// Without an installed backend, any Win32 call prints a message and aborts the process.
Backend& backend() {
    Backend* b = detail::state().backend;
    if (b == nullptr) {
        std::fputs("quorvalen platform: a Win32 function was called with no desktop installed\n", stderr);
        std::abort();
    }
    return *b;
}

// Posted messages and paints are dispatched until both run out, without waiting and without
// looking at the quit flag. Callers check quitPosted separately. A paint that never validates is
// cleared by checkPaintValidated, so the loop ends.
void pumpPendingMessages() {
    State& st = state();
    MSG msg;
    for (;;) {
        if (takePosted(msg)) {
            DispatchMessageA(&msg);
        } else if (Window* w = windowNeedingPaint()) {
            msg = MSG{toHwnd(w->number), WM_PAINT, 0, 0, ++st.clock, POINT{0, 0}};
            DispatchMessageA(&msg);
        } else {
            return;
        }
    }
}

bool quitPosted() { return state().quitPosted; }

// Window 3 is named "w3". The handle's liveness and range are not checked; only a null or
// misaligned handle gets "none" or "w?".
std::string windowName(HWND window) {
    if (window == nullptr) return "none";
    auto value = reinterpret_cast<std::uintptr_t>(window);
    if (value < HWND_BASE + HANDLE_STEP || (value - HWND_BASE) % HANDLE_STEP != 0) return "w?";
    return "w" + std::to_string((value - HWND_BASE) / HANDLE_STEP);
}

// The search runs newest first, so the most recently created live window that is neither a dialog
// nor a control wins.
HWND mainWindow() {
    auto& windows = state().windows;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (it->alive && !it->isDialog && !it->isControl) return toHwnd(it->number);
    return nullptr;
}

}  // namespace qv
