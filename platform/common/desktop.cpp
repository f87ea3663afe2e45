// A person's actions turned into the messages Windows generates for them, and the
// installation of the backend that every Win32 call goes through.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/utf8.h"
#include "platform/common/desktop.h"
#include "platform/common/recording.h"
#include "platform/common/state.h"

namespace qv {
namespace {

using detail::Window;

// lParam of a key: repeat count 1, and the context code (bit 29) when Alt is held.
constexpr LPARAM KEY_LPARAM = 0x00000001;
constexpr LPARAM ALT_CONTEXT = 0x20000000;

LPARAM keyLParam(KeyModifiers modifiers) { return KEY_LPARAM | (modifiers.alt ? ALT_CONTEXT : 0); }

// The text a menu shows: ampersands left out ("&&" shows one), no accelerator hint after a tab.
std::string shownText(const char* text) {
    std::string shown;
    for (const char* p = text; *p && *p != '\t'; ++p) {
        if (*p == '&') {
            if (p[1] != '&') continue;
            ++p;
        }
        shown.push_back(*p);
    }
    return shown;
}

std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find('/', start);
        parts.emplace_back(path.substr(start, slash - start));
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

// Finds a command in the flat, depth-first menu list by the texts along its path.
const rc::MenuItem* findMenuCommand(const rc::Menu& menu, std::string_view path) {
    std::vector<std::string> parts = splitPath(path);
    int first = 0;
    int last = menu.count;  // the items of the current popup: [first, last)
    for (std::size_t depth = 0; depth < parts.size(); ++depth) {
        int found = -1;
        for (int i = first; i < last; ++i) {
            const rc::MenuItem& item = menu.items[i];
            if (item.level == static_cast<int>(depth) && item.kind != rc::MenuItemKind::Separator &&
                shownText(item.text) == parts[depth]) {
                found = i;
                break;
            }
        }
        if (found < 0) return nullptr;
        const rc::MenuItem& item = menu.items[found];
        if (depth + 1 == parts.size()) return item.kind == rc::MenuItemKind::Command ? &item : nullptr;
        if (item.kind != rc::MenuItemKind::Popup) return nullptr;
        first = found + 1;
        last = first;
        while (last < menu.count && menu.items[last].level > item.level) ++last;
    }
    return nullptr;
}

// The window a person acts on, when it can take input; otherwise why not.
InputResult targetWindow(HWND hwnd, Window*& window, bool evenWhenDisabled = false) {
    window = detail::findWindow(hwnd);
    if (window == nullptr) return InputResult::NoWindow;
    if (!evenWhenDisabled && !detail::enabled(*window)) return InputResult::WindowDisabled;
    return InputResult::Delivered;
}

InputResult postTo(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, KeyModifiers keys = {}) {
    Window* w = nullptr;
    InputResult r = targetWindow(hwnd, w);
    if (r == InputResult::Delivered) detail::postMessage(hwnd, message, wParam, lParam, keys);
    return r;
}

// Windows' quoting of one argument: quotes around it when it holds a blank or a quote (or
// is empty), a quote escaped with a backslash, and the backslashes before a quote doubled.
std::string quoteArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
        } else {
            if (c == '"') quoted.append(backslashes + 1, '\\');
            backslashes = 0;
        }
        quoted.push_back(c);
    }
    quoted.append(backslashes, '\\');  // they now stand before the closing quote
    return quoted + "\"";
}

}  // namespace

void installBackend(Backend* backend) {
    detail::state() = detail::State{};
    detail::state().backend = backend;
    detail::startRecording(backend);
}

const char* describe(InputResult result) {
    switch (result) {
    case InputResult::Delivered: return "delivered";
    case InputResult::NoWindow: return "there is no window";
    case InputResult::WindowDisabled: return "the window is disabled while a modal box is up";
    case InputResult::NoSuchMenuItem: return "the menu has no such command";
    case InputResult::NotMinimized: return "the window is not minimized";
    case InputResult::NotAcceptingFiles: return "the window does not accept dropped files";
    }
    return "?";
}

InputResult chooseMenuItem(HWND window, std::string_view path) {
    Window* w = nullptr;
    if (InputResult r = targetWindow(window, w); r != InputResult::Delivered) return r;
    const rc::Menu* menu = rc::findMenu(w->menuId);
    const rc::MenuItem* item = menu ? findMenuCommand(*menu, path) : nullptr;
    if (item == nullptr) return InputResult::NoSuchMenuItem;
    return chooseMenuCommand(window, item->id);
}

// A menu choice arrives as a posted WM_COMMAND with 0 in the high word.
InputResult chooseMenuCommand(HWND window, WORD command) {
    return postTo(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

InputResult typeCharacter(HWND window, char character, KeyModifiers modifiers) {
    return postTo(window, modifiers.alt ? WM_SYSCHAR : WM_CHAR, static_cast<unsigned char>(character),
                  keyLParam(modifiers), modifiers);
}

InputResult pressKey(HWND window, UINT virtualKey, KeyModifiers modifiers) {
    return postTo(window, modifiers.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, keyLParam(modifiers), modifiers);
}

bool offerAltKey(HWND window, UINT virtualKey, char32_t character, KeyModifiers modifiers,
                 std::function<void()> handBack) {
    // GTK-like toolkits see the key again while it is handed back: then it is theirs.
    if (!modifiers.alt || detail::state().handingBackKey) return false;
    if (virtualKey == VK_F4) {
        pressKey(window, VK_F4, modifiers);
        return true;
    }
    if (character == 0 || character > 0xFF) return false;
    Window* w = nullptr;
    if (targetWindow(window, w) == InputResult::Delivered) w->altKeyHandBack = std::move(handBack);
    typeCharacter(window, static_cast<char>(character), modifiers);
    return true;
}

void waitModally(const std::function<bool()>& answered) {
    for (;;) {
        pumpPendingMessages();
        if (answered()) return;
        backend().waitForInput();
    }
}

const DisplayList* displayList(HWND window) {
    Window* w = detail::findWindow(window);
    return w ? &w->display : nullptr;
}

InputResult requestClose(HWND window) { return postTo(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

InputResult windowConfigured(HWND window, const WindowGeometry& geometry) {
    // The desktop moves and sizes a disabled window too (a person drags it under a box).
    Window* w = nullptr;
    if (InputResult r = targetWindow(window, w, true); r != InputResult::Delivered) return r;
    detail::configureWindow(*w, geometry);
    return InputResult::Delivered;
}

InputResult resizeClient(HWND window, int width, int height) {
    Window* w = nullptr;
    if (InputResult r = targetWindow(window, w); r != InputResult::Delivered) return r;
    detail::resizeClientArea(*w, width, height);
    return InputResult::Delivered;
}

InputResult minimizeWindow(HWND window) {
    Window* w = nullptr;
    if (InputResult r = targetWindow(window, w); r != InputResult::Delivered) return r;
    detail::minimizeWindow(*w);
    return InputResult::Delivered;
}

InputResult restoreWindow(HWND window) {
    Window* w = nullptr;
    if (InputResult r = targetWindow(window, w); r != InputResult::Delivered) return r;
    if (!w->minimized) return InputResult::NotMinimized;
    detail::restoreWindow(*w);
    return InputResult::Delivered;
}

InputResult exposeWindow(HWND window) {
    Window* w = nullptr;
    // Uncovering repaints a disabled window too: that is how an owner repaints under a box.
    if (InputResult r = targetWindow(window, w, true); r != InputResult::Delivered) return r;
    detail::invalidateClient(*w, nullptr, true);
    return InputResult::Delivered;
}

std::string buildCommandLine(const std::string& programPath, const std::vector<std::string>& arguments) {
    std::string line = "\"" + programPath + "\"";
    for (const std::string& arg : arguments) line += " " + quoteArgument(arg);
    return line;
}

std::string programPathOf(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (argv0 != nullptr && std::strchr(argv0, '/') != nullptr) {
        fs::path p = fs::absolute(argv0, ec).lexically_normal();
        if (!ec) return p.string();
    }
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(argv0 ? argv0 : "") : self.string();
}

void setCommandLine(std::string commandLine) { detail::state().commandLine = std::move(commandLine); }

TEXTMETRICA fontTextMetrics(LONG ascent, LONG descent, LONG averageCharWidth, bool fixedPitch) {
    TEXTMETRICA tm{};
    tm.tmHeight = ascent + descent;
    tm.tmAscent = ascent;
    tm.tmDescent = descent;
    tm.tmAveCharWidth = averageCharWidth;
    tm.tmMaxCharWidth = averageCharWidth;
    tm.tmWeight = 400;  // FW_NORMAL
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = static_cast<BYTE>(0xFF);
    tm.tmDefaultChar = '?';
    tm.tmBreakChar = ' ';
    // FF_MODERN for a fixed-pitch font; the low bit set means variable pitch (sic).
    tm.tmPitchAndFamily = static_cast<BYTE>(fixedPitch ? 0x30 : 0x21);
    return tm;
}

std::string displayText(std::string_view bytes) { return utf8Text(bytes); }

void detail::printFault(std::string_view what) {
    std::fprintf(stderr, "quorvalen: fault: %.*s\n", static_cast<int>(what.size()), what.data());
}

std::string escapeBytes(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                out.push_back(ch);
            } else {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            }
        }
    }
    return out;
}

}  // namespace qv
