// The headless desktop: actions in, transcript out. See headless_desktop.h for both formats.
#include "platform/headless/headless_desktop.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <istream>
#include <ostream>
#include <sstream>
#include <utility>

#include <fnmatch.h>

#include "platform/common/desktop.h"
#include "platform/common/test_seam.h"

namespace qv::headless {
namespace {

namespace fs = std::filesystem;


// Pairs a value with the name the transcript writes for it.
struct Named {
    int value;
    const char* name;
};
// Names the show command in a "show" line. A value missing from the table is written as its
// decimal number.
const Named SHOW_COMMANDS[] = {{SW_HIDE, "SW_HIDE"},         {SW_SHOWNORMAL, "SW_SHOWNORMAL"},
                               {SW_SHOWMINIMIZED, "SW_SHOWMINIMIZED"}, {SW_SHOWMAXIMIZED, "SW_SHOWMAXIMIZED"},
                               {4, "SW_SHOWNOACTIVATE"},   {SW_SHOW, "SW_SHOW"},
                               {SW_MINIMIZE, "SW_MINIMIZE"}, {7, "SW_SHOWMINNOACTIVE"},
                               {8, "SW_SHOWNA"},           {SW_RESTORE, "SW_RESTORE"},
                               {SW_SHOWDEFAULT, "SW_SHOWDEFAULT"}, {11, "SW_FORCEMINIMIZE"}};
// Looked up with the icon bits of a message box type (type & 0xF0). A type without icon bits is
// "none".
const Named ICONS[] = {{0, "none"},
                       {MB_ICONERROR, "error"},
                       {MB_ICONQUESTION, "question"},
                       {MB_ICONWARNING, "warning"},
                       {MB_ICONINFORMATION, "information"}};
// beep maps the type 0xFFFFFFFF to -1 before the lookup, so that entry is listed as -1.
const Named BEEPS[] = {{MB_OK, "MB_OK"},
                       {MB_ICONERROR, "MB_ICONERROR"},
                       {MB_ICONQUESTION, "MB_ICONQUESTION"},
                       {MB_ICONWARNING, "MB_ICONWARNING"},
                       {MB_ICONINFORMATION, "MB_ICONINFORMATION"},
                       {-1, "0xFFFFFFFF (simple beep)"}};
// Indexed by the ModalAnswer value cast to int, so its order follows that enum's order.
const char* const ANSWER_NAMES[] = {"ok", "enter", "esc", "close"};

// This is a linear search, and the first match wins. A value not in the table, such as 12 among
// the show commands, comes back as "12".
template <std::size_t N>
std::string nameOf(const Named (&table)[N], int value) {
    for (const Named& n : table)
        if (n.value == value) return n.name;
    return std::to_string(value);
}

std::string inQuotes(std::string_view text) { return "\"" + escapeBytes(text) + "\""; }

// Always eight upper-case hex digits: 255 becomes "0x000000FF". The 16-byte buffer holds these 10
// characters and the terminator.
std::string hex32(DWORD value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(value));
    return buf;
}

// The rectangle is written as left, top, right, bottom, not as a width and height. {0,0,640,480}
// becomes "0 0 640 480".
std::string rectText(const RECT& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

// Carriage returns count as blank, so scripts with CR LF line ends trim cleanly. A line that is
// all blanks gives an empty string.
std::string trim(std::string_view s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// Words separated by blanks; "double quotes" group a word with spaces; an unquoted word
// starting with # ends the line.
std::vector<std::string> splitWords(std::string_view s) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
        // A # only ends the line at the start of a word, so a#b stays one word.
        if (i >= s.size() || s[i] == '#') break;
        std::string word;
        // Quotes are removed, with no escapes inside them, and "" gives an empty word. For `pick
        // data "my file.csv" # x` the result is data, then my file.csv.
        if (s[i] == '"') {
            std::size_t close = s.find('"', i + 1);
            if (close == std::string_view::npos) throw ScriptError("a quote is not closed");
            word = std::string(s.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') word.push_back(s[i++]);
        }
        words.push_back(word);
    }
    return words;
}

// The first word of the trimmed text, or the whole text when it has no blank. "menu File/Open..."
// gives "menu".
std::string verbOf(const std::string& text) {
    std::string t = trim(text);
    return t.substr(0, t.find_first_of(" \t"));
}

// The trimmed remainder after the first word, or empty when there is none. "menu File/Open..."
// gives "File/Open...".
std::string restOf(const std::string& text) {
    std::string t = trim(text);
    std::size_t space = t.find_first_of(" \t");
    return space == std::string::npos ? std::string() : trim(std::string_view(t).substr(space));
}

// A whole line is a comment when its first non-blank character is #. Such lines still count toward
// the line numbers.
bool isCommentOrBlank(const std::string& text) {
    std::string t = trim(text);
    return t.empty() || t.front() == '#';
}

// The whole word must parse: "12px" stops at p and fails. "-1" parses but is below 0. A number too
// large for int fails with result_out_of_range. Every failure becomes a ScriptError.
int parseSize(const std::string& word) {
    int value = -1;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || value < 0 || value > 32767)
        throw ScriptError("a size must be a whole number from 0 to 32767, not \"" + word + "\"");
    return value;
}

// A screen coordinate: a window may be dragged partly off the screen, to the left or above.
int parseCoordinate(const std::string& word) {
    // Same rules as parseSize, but negative values down to -32768 are allowed.
    int value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || value < -32768 || value > 32767)
        throw ScriptError("a coordinate must be a whole number from -32768 to 32767, not \"" + word + "\"");
    return value;
}

// A person drags the window by its caption: the same size at another place, as a desktop
// reports it after the drag.
InputResult moveByCaption(HWND window, int x, int y) {
    // A missing window, or a failed GetWindowRect, is NoWindow.
    RECT outer{};
    RECT client{};
    if (window == nullptr || !GetWindowRect(window, &outer)) return InputResult::NoWindow;
    GetClientRect(window, &client);
    // The outer size is kept and only its corner moves. Outer {10,20,650,500} moved to 100,50
    // becomes {100,50,740,530}.
    RECT moved{x, y, x + (outer.right - outer.left), y + (outer.bottom - outer.top)};
    // GetClientRect's origin is 0,0, so right and bottom are the client width and height, passed
    // on unchanged.
    return windowConfigured(window, WindowGeometry{moved, client.right, client.bottom, SizeState::Restored});
}

// An absolute path, or an empty base, is returned as given. A slash is added only when the base
// lacks one: "/data" with "a.csv" gives "/data/a.csv", and "/" with "a.csv" gives "/a.csv".
std::string joinFolder(const std::string& base, const std::string& path) {
    if (path.starts_with('/') || base.empty()) return path;
    return base.ends_with('/') ? base + path : base + "/" + path;
}

// A folder as a file dialog shows it: absolute, without "." or ".." steps or a final slash.
std::string normalFolder(const std::string& folder) {
    // lexically_normal leaves a final slash, for example "/data/x/.." becomes "/data/". The loop
    // strips it but keeps a lone "/".
    std::string normal = fs::path(folder).lexically_normal().string();
    while (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
    return normal;
}

// Each filter's description is quoted, followed by its pattern only when that is non-empty. No
// filters gives "(none)".
std::string openDialogFilter(const std::vector<OpenDialogFacts::Filter>& filters) {
    if (filters.empty()) return "(none)";
    std::string text;
    for (const OpenDialogFacts::Filter& f : filters) {
        text += (text.empty() ? "" : " ") + inQuotes(f.description);
        if (!f.pattern.empty()) text += " " + inQuotes(f.pattern);
    }
    return text;
}

}  // namespace

// ---------------------------------------------------------------- the script

HeadlessDesktop::HeadlessDesktop(std::istream& actions, std::ostream& transcript, CellSize cell)
    : actions_(actions), out_(transcript), cell_(cell) {}

// A transcript line is text: a control byte that reaches it raw (an action echoed as read,
// a script error quoting it, a CR of a script with CR LF line ends) is written escaped.
void HeadlessDesktop::write(const std::string& line) {
    std::string shown;
    shown.reserve(line.size());
    // Each control byte is escaped on its own. Bytes of 0x80 and above pass through, so UTF-8 text
    // stays readable.
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) shown += escapeBytes(std::string_view(&c, 1));
        else shown += c;
    }
    // Flushing every line keeps the transcript complete up to the moment a run stops.
    out_ << shown << '\n' << std::flush;
}

void HeadlessDesktop::watchFolder(const std::string& folder) { files_.watch(folder); }

bool HeadlessDesktop::peekLine(std::size_t ahead, Line& line) {
    // Reads until ahead+1 action lines are buffered. lineNumber_ counts every physical line,
    // comments and blanks too, so errors cite the script's own numbers. At end of input it returns
    // false, and what was buffered stays.
    while (lookahead_.size() <= ahead) {
        std::string text;
        if (!std::getline(actions_, text)) return false;
        ++lineNumber_;
        if (!isCommentOrBlank(text)) lookahead_.push_back(Line{lineNumber_, trim(text)});
    }
    line = lookahead_[ahead];
    return true;
}

bool HeadlessDesktop::readLine(Line& line) {
    if (!peekLine(0, line)) return false;
    // Consumes what peekLine(0) returned, so the next peek or read sees the following action.
    lookahead_.pop_front();
    return true;
}

// "close" answers the next box when the next action that does something is one that can
// open a box (a menu choice or a key with Alt); otherwise it is the window's close box.
bool HeadlessDesktop::closeAnswersABox() {
    // These verbs only queue something for a later box or dialog. They are skipped when looking
    // for the next action that acts on the window.
    static const std::set<std::string> queued = {"ok",     "enter", "esc",  "close",     "fill",  "pick",
                                                  "type",   "cancel", "fail", "meanwhile", "filter"};
    Line next;
    for (std::size_t k = 0; peekLine(k, next); ++k) {
        std::string verb = verbOf(next.text);
        if (queued.contains(verb)) continue;
        // Given "close" then "menu File/Open...", the close is queued as the box's close box.
        // Given "close" then "alt F4", it is the window's close. At the end of the script it is
        // the window's close too. Peeking consumes nothing.
        return verb == "menu" || verb == "drop" || (verb == "alt" && restOf(next.text) != "F4");
    }
    return false;
}

void HeadlessDesktop::input(const char* what, InputResult result) {
    // A missing menu command ends the run as a script error. Any other undelivered input is only
    // written as ignored, and the run goes on.
    if (result == InputResult::NoSuchMenuItem) throw ScriptError(std::string("no menu command \"") + what + "\"");
    if (result != InputResult::Delivered) write(std::string("ignored: ") + describe(result));
}

// Line number 0 marks an action given from outside the script.
void HeadlessDesktop::perform(const std::string& line) { performAt(Line{0, trim(line)}, true, false); }

void HeadlessDesktop::performAt(const Line& line, bool echo, bool meanwhile) {
    if (echo) write("> " + line.text);
    // Recorded so that later reports can name the script line being acted on.
    currentLine_ = line.number;
    std::string verb = verbOf(line.text);
    std::string rest = restOf(line.text);
    // The verbs that take nothing reject any leftover word, quoted or not.
    auto noArguments = [&] {
        if (!splitWords(rest).empty()) throw ScriptError(verb + " takes no arguments");
    };
    if (verb == "menu") {
        if (rest.empty()) throw ScriptError("menu needs a path such as File/Open...");
        // The whole rest is the path, blanks included.
        input(rest.c_str(), chooseMenuItem(mainWindow(), rest));
    } else if (verb == "alt") {
        constexpr KeyModifiers ALT{false, false, true};
        // "alt F4" is a key press; "alt space" and "alt x" are typed characters with Alt held.
        if (rest == "F4") input("alt", pressKey(mainWindow(), VK_F4, ALT));
        else if (rest == "space") input("alt", typeCharacter(mainWindow(), ' ', ALT));
        else if (rest.size() == 1) input("alt", typeCharacter(mainWindow(), rest[0], ALT));
        else throw ScriptError("alt takes one character, F4 or space");
    } else if (verb == "pick") {
        std::vector<std::string> words = splitWords(rest);
        if (words.size() < 2) throw ScriptError("pick needs a folder and at least one name");
        ScriptedChoice choice;
        choice.kind = ScriptedChoice::Kind::Pick;
        choice.folder = words[0];
        choice.names.assign(words.begin() + 1, words.end());
        // A bare * is every file the dialog lists (Ctrl+A); "*" in quotes is a name.
        choice.everyFile = words.size() == 2 && words[1] == "*" && !rest.ends_with("\"*\"");
        // A filter chosen by an earlier "filter" goes with this one answer, and the next answer
        // starts again from 0, the dialog's own filter.
        choice.filterIndex = std::exchange(nextFilter_, 0);
        fileChoices_.push_back(choice);
    } else if (verb == "type") {
        // Only a pair of surrounding quotes is removed. The path is not split into words, so inner
        // blanks need no quotes.
        std::string path = rest.size() >= 2 && rest.front() == '"' && rest.back() == '"'
                               ? rest.substr(1, rest.size() - 2)
                               : rest;
        if (path.empty()) throw ScriptError("type needs a path");
        ScriptedChoice choice;
        choice.kind = ScriptedChoice::Kind::Typed;
        choice.names = {path};
        choice.filterIndex = std::exchange(nextFilter_, 0);
        fileChoices_.push_back(choice);
    } else if (verb == "filter") {
        // The person chooses another filter in the next file dialog before they answer it.
        std::vector<std::string> words = splitWords(rest);
        if (words.size() != 1) throw ScriptError("filter needs the number of a filter, from 1");
        // parseSize bounds the number. 0 is refused separately, because 0 means the dialog's own
        // filter.
        nextFilter_ = static_cast<DWORD>(parseSize(words[0]));
        if (nextFilter_ == 0) throw ScriptError("filter needs the number of a filter, from 1");
    } else if (verb == "cancel") {
        noArguments();
        // Queues a choice with ScriptedChoice's default values for the next file dialog.
        fileChoices_.push_back(ScriptedChoice{});
    } else if (verb == "ok" || verb == "enter" || verb == "esc") {
        noArguments();
        queueAnswer(verb == "ok" ? ModalAnswer::OkButton
                    : verb == "enter" ? ModalAnswer::Enter
                                      : ModalAnswer::Escape);
    } else if (verb == "close") {
        noArguments();
        // A "close" read during a box never answers it. It acts on the window while the box is up.
        if (!meanwhile && closeAnswersABox()) queueAnswer(ModalAnswer::CloseBox);
        else input("close", requestClose(mainWindow()));
    } else if (verb == "fill") {
        // The first blank separates the field number from the text. "fill 101 "2.5"" gives id 101
        // and text 2.5, kept until the next answer is queued.
        std::size_t blank = rest.find(' ');
        if (blank == std::string::npos) throw ScriptError("fill needs a field number and a text");
        std::string text = trim(rest.substr(blank + 1));
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
        pendingFills_.push_back(Fill{parseSize(rest.substr(0, blank)), text});
    } else if (verb == "drop") {
        dropFiles(splitWords(rest));
    } else if (verb == "size") {
        std::vector<std::string> words = splitWords(rest);
        if (words.size() != 2) throw ScriptError("size needs a width and a height");
        input("size", resizeClient(mainWindow(), parseSize(words[0]), parseSize(words[1])));
    } else if (verb == "move") {
        std::vector<std::string> words = splitWords(rest);
        if (words.size() != 3 || (words[0] != "main" && words[0] != "dialog"))
            throw ScriptError("move needs main or dialog, then X and Y");
        // With no modeless dialog the window is null. moveByCaption then reports NoWindow, which
        // is written as ignored.
        HWND window = words[0] == "main" ? mainWindow() : newestModelessDialog();
        input("move", moveByCaption(window, parseCoordinate(words[1]), parseCoordinate(words[2])));
    } else if (verb == "minimize") {
        noArguments();
        input("minimize", minimizeWindow(mainWindow()));
    } else if (verb == "restore") {
        noArguments();
        input("restore", restoreWindow(mainWindow()));
    } else if (verb == "expose") {
        noArguments();
        input("expose", exposeWindow(mainWindow()));
    } else if (verb == "fail") {
        std::vector<std::string> words = splitWords(rest);
        std::size_t k = 0;
        while (k < std::size(OUTSIDE_CALL_NAMES) && (words.size() != 1 || words[0] != OUTSIDE_CALL_NAMES[k])) ++k;
        if (k == std::size(OUTSIDE_CALL_NAMES))
            throw ScriptError("fail takes GlobalAlloc, GlobalLock, OpenClipboard, SetClipboardData or GetOpenFileNameA");
        failNextCall(static_cast<OutsideCall>(k));
    } else if (verb == "field") {
        std::size_t blank = rest.find(' ');
        // With no text after the number, the field is set to an empty text.
        std::string text = blank == std::string::npos ? std::string() : trim(rest.substr(blank + 1));
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
        input("field", editControl(dialogControl(rest.substr(0, blank)), text));
    } else if (verb == "click") {
        input("click", clickControl(dialogControl(rest)));
    } else if (verb == "key") {
        // The bool says whether Shift is held, so shift-tab is Tab with Shift.
        static const std::map<std::string, std::pair<UINT, bool>> KEYS = {
            {"tab", {VK_TAB, false}}, {"shift-tab", {VK_TAB, true}}, {"enter", {VK_RETURN, false}},
            {"esc", {VK_ESCAPE, false}}};
        auto key = KEYS.find(rest);
        if (key == KEYS.end()) throw ScriptError("key takes tab, shift-tab, enter or esc");
        HWND dialog = newestModelessDialog();
        // The key goes to the focused control of the newest modeless dialog, else to that dialog,
        // else to the main window.
        HWND target = dialog != nullptr && focusedControl(dialog) != nullptr ? focusedControl(dialog)
                      : dialog != nullptr                                   ? dialog
                                                                            : mainWindow();
        input("key", pressKey(target, key->second.first, KeyModifiers{key->second.second, false, false}));
    } else if (verb == "meanwhile") {
        static const std::set<std::string> inputs = {"menu",    "alt",    "size",  "minimize",
                                                     "restore", "expose", "close"};
        // Only inputs to the window are allowed. They are stored and performed one per wait while
        // the next box is up.
        if (!inputs.contains(verbOf(rest)))
            throw ScriptError("meanwhile takes menu, alt, size, minimize, restore, expose or close");
        meanwhile_.push_back(Line{line.number, rest});
    } else {
        throw ScriptError("unknown action \"" + verb + "\"");
    }
}

// A file manager drops full paths: a relative name is taken in the current folder.
void HeadlessDesktop::dropFiles(const std::vector<std::string>& names) {
    if (names.empty()) throw ScriptError("drop needs at least one file");
    std::error_code ec;
    // When the current folder cannot be read, the folder is empty and joinFolder returns each name
    // unchanged.
    std::string folder = fs::current_path(ec).string();
    std::vector<std::string> paths;
    std::string shown;
    for (const std::string& name : names) {
        // Normalizing removes "." and ".." steps. In /home/run, "data/../a.csv" becomes
        // "/home/run/a.csv".
        paths.push_back(fs::path(joinFolder(folder, name)).lexically_normal().string());
        shown += " " + inQuotes(paths.back());
    }
    // The drop is written before it is delivered, so what the program does with it follows in the
    // transcript.
    write("drop on " + windowName(mainWindow()) + shown);
    input("drop", qv::dropFiles(mainWindow(), paths));
}

void HeadlessDesktop::waitForInput() {
    // While a box is up, each wait performs one meanwhile action instead of reading the script.
    if (boxUp_) {
        performMeanwhile();
        return;
    }
    // File changes are reported before the next action, so they appear after whatever caused them.
    reportFiles();
    Line line;
    try {
        if (readLine(line)) {
            performAt(line, true, false);
            return;
        }
    } catch (const ScriptError& e) {
        // Only performAt can throw here, after readLine has filled the line, so the number is the
        // failing action's line.
        throw ScriptError("line " + std::to_string(line.number) + ": " + e.what());
    }
    // A second end of input means the close box did not end the program. The run stops with 2.
    if (endOfInput_) throw DesktopStop(2, "the program is still running after the close at the end of input");
    endOfInput_ = true;
    HWND main = mainWindow();
    if (main == nullptr) throw DesktopStop(2, "end of input, the program has no window and is still running");
    write("end of input: clicking the close box of " + windowName(main));
    input("close", requestClose(main));
}

void HeadlessDesktop::reportFiles() {
    for (const std::string& line : files_.changes()) write(line);
}

// While a box is up, the person does what "meanwhile" asked, and the window settles.
void HeadlessDesktop::settle() {
    boxUp_ = true;  // a script error ends the run here, so the flag needs no unwinding
    // The wait ends once meanwhile_ is empty. Until then, boxUp_ makes each waitForInput call
    // perform one meanwhile action.
    waitModally([this] { return meanwhile_.empty(); });
    boxUp_ = false;
}

void HeadlessDesktop::performMeanwhile() {
    Line line = meanwhile_.front();
    meanwhile_.pop_front();
    write("meanwhile: " + line.text);
    // With no echo, the "meanwhile:" line stands for the action. With meanwhile set, a close acts
    // on the window.
    performAt(line, false, true);
}

void HeadlessDesktop::queueAnswer(ModalAnswer answer) {
    // The fills written since the last answer belong to this one.
    answers_.push_back(QueuedAnswer{answer, std::move(pendingFills_)});
    // A moved-from vector has no specified contents, so it is cleared before the next fills
    // arrive.
    pendingFills_.clear();
}

// Fills written after the last answer go with the default one.
ModalReply HeadlessDesktop::takeAnswer() {
    if (answers_.empty()) {
        takenFills_ = std::move(pendingFills_);
        pendingFills_.clear();
        // With nothing queued, the box gets OK, marked as the default answer, along with any
        // pending fills.
        return ModalReply{ModalAnswer::OkButton, true};
    }
    QueuedAnswer a = answers_.front();
    answers_.pop_front();
    takenFills_ = std::move(a.fills);
    return ModalReply{a.answer, false};
}

// The person types into the dialog's fields before answering it.
void HeadlessDesktop::typeFills(HWND dialog, const std::vector<Fill>& fills) {
    for (const Fill& fill : fills) {
        // Each fill is written as queued, then applied. A control id the dialog lacks is a script
        // error.
        write("dialog " + windowName(dialog) + " field " + std::to_string(fill.id) + " " + inQuotes(fill.text) +
              " (queued)");
        HWND control = GetDlgItem(dialog, fill.id);
        if (control == nullptr) throw ScriptError("the dialog has no control " + std::to_string(fill.id) + " to fill");
        input("fill", editControl(control, fill.text));
    }
}

int HeadlessDesktop::finish(int exitCode, const std::string& why) {
    // The order is fixed: last file changes, then faults, then notes on unused script parts, then
    // unread input, and finally the exit line. The exit code passes through unchanged.
    reportFiles();
    BlockCount left = unfreedBlocks();
    if (left.blocks > 0)
        noticeFault(std::to_string(left.blocks) + " global memory block(s) never freed (" +
                    std::to_string(left.bytes) + " bytes)");
    if (int drops = unfinishedDrops(); drops > 0)
        noticeFault(std::to_string(drops) + " drop(s) never finished with DragFinish");
    if (!answers_.empty()) note(std::to_string(answers_.size()) + " box answer(s) never used");
    if (!pendingFills_.empty()) note(std::to_string(pendingFills_.size()) + " fill(s) never used");
    if (!fileChoices_.empty()) note(std::to_string(fileChoices_.size()) + " Open dialog answer(s) never used");
    if (!meanwhile_.empty()) note(std::to_string(meanwhile_.size()) + " meanwhile action(s) never performed");
    for (std::size_t k = 0; k < std::size(OUTSIDE_CALL_NAMES); ++k)
        if (pendingFailures(static_cast<OutsideCall>(k)) > 0)
            note(std::string("fail ") + OUTSIDE_CALL_NAMES[k] + " never took effect");
    Line unread;
    // Only action lines count here; trailing comments and blanks are not unread input.
    if (peekLine(0, unread)) note("input left unread from line " + std::to_string(unread.number));
    write("exit " + std::to_string(exitCode) + (why.empty() ? "" : " (stopped by the desktop: " + why + ")"));
    return exitCode;
}

// ---------------------------------------------------------------- Backend and Recorder

void HeadlessDesktop::windowCreated(const WindowFacts& w) {
    // A menu id of 0 is written as "none".
    write("window " + windowName(w.hwnd) + " created class " + inQuotes(w.className) + " title " + inQuotes(w.title) +
          " style " + hex32(w.style) + " rect " + rectText(w.windowRect) + " client " +
          std::to_string(w.clientRect.right) + " " + std::to_string(w.clientRect.bottom) + " menu " +
          (w.menuId ? std::to_string(w.menuId) : "none"));
}

void HeadlessDesktop::windowShown(HWND window, int showCommand) {
    write("show " + windowName(window) + " " + nameOf(SHOW_COMMANDS, showCommand));
}

void HeadlessDesktop::windowDestroyed(HWND window) { write("window " + windowName(window) + " destroyed"); }

void HeadlessDesktop::windowPlaced(HWND window, const RECT& outer) {
    RECT client{};
    // The client size is read after placement, so the line shows what the placement gave.
    GetClientRect(window, &client);
    write("window " + windowName(window) + " placed rect " + rectText(outer) + " client " +
          std::to_string(client.right) + " " + std::to_string(client.bottom));
}

std::vector<MonitorFacts> HeadlessDesktop::monitors() {
    // The screen line appears once per run, the first time any code asks for the monitors.
    if (!screenShown_) {
        screenShown_ = true;
        write("screen " + std::to_string(HEADLESS_SCREEN.right) + " x " + std::to_string(HEADLESS_SCREEN.bottom) +
              " work area " + rectText(HEADLESS_WORK_AREA));
    }
    return {MonitorFacts{HEADLESS_SCREEN, HEADLESS_WORK_AREA, true}};
}

// The control of the newest modeless dialog with the given number.
HWND HeadlessDesktop::dialogControl(const std::string& idText) {
    HWND dialog = newestModelessDialog();
    if (dialog == nullptr) throw ScriptError("no modeless dialog is open");
    // The id goes through parseSize, so "abc" is a script error rather than control 0.
    HWND control = GetDlgItem(dialog, parseSize(idText));
    if (control == nullptr) throw ScriptError("the dialog has no control " + idText);
    return control;
}

// Every window uses the one fixed-pitch font.
TEXTMETRICA HeadlessDesktop::textMetrics(HWND) {
    // The cell height is split into height minus a fifth and the fifth. A 16-pixel cell gives 13
    // and 3 by integer division.
    return fontTextMetrics(cell_.height - cell_.height / 5, cell_.height / 5, cell_.width, true);
}

void HeadlessDesktop::paintBegun(HWND window, const RECT& area, bool erased) {
    // A rectangle with no width or no height is written as "empty" instead of its corners.
    bool empty = area.right <= area.left || area.bottom <= area.top;
    write("paint " + windowName(window) + (empty ? " empty" : " " + rectText(area)) + (erased ? " erase" : ""));
}

void HeadlessDesktop::textDrawn(HWND, int x, int y, std::string_view text) {
    // Indented two blanks, so each text sits under the paint line it belongs to.
    write("  " + std::to_string(x) + " " + std::to_string(y) + " " + inQuotes(text));
}

// A picture is recorded by its place, its size and a checksum of its pixels (FNV-1a).
void HeadlessDesktop::imageDrawn(HWND, const DrawnImage& image) {
    uint32_t sum = 2166136261u;
    for (uint32_t pixel : image.pixels)
        for (int b = 0; b < 4; ++b) sum = (sum ^ ((pixel >> (8 * b)) & 0xFFu)) * 16777619u;
    write("  image " + rectText(image.destination) + " from " + std::to_string(image.width) + " x " +
          std::to_string(image.height) + " checksum " + hex32(sum));
}

void HeadlessDesktop::controlTextSet(HWND control, std::string_view shownText) {
    const rc::DialogControl* c = controlLayout(control);
    // A control with no known layout is written with id 0.
    write("text " + windowName(GetParent(control)) + " id " + std::to_string(c ? c->id : 0) + " " + inQuotes(shownText));
}

void HeadlessDesktop::focusSet(HWND control) {
    const rc::DialogControl* c = controlLayout(control);
    write("focus " + windowName(GetParent(control)) + " id " + std::to_string(c ? c->id : 0));
}

void HeadlessDesktop::controlTextSelected(HWND control, int start, int end) {
    const rc::DialogControl* c = controlLayout(control);
    write("select " + windowName(GetParent(control)) + " id " + std::to_string(c ? c->id : 0) + " " +
          std::to_string(start) + " " + std::to_string(end));
}

// Nothing to show: the transcript has the paint as the program did it.
void HeadlessDesktop::painted(HWND, const RECT&) {}

ModalReply HeadlessDesktop::runMessageBox(const MessageBoxFacts& box) {
    write("messagebox owner " + windowName(box.owner) + " caption " +
          (box.caption ? inQuotes(box.caption) : std::string("(default)")) + " icon " +
          nameOf(ICONS, static_cast<int>(box.type & 0xF0)) + " text " + inQuotes(box.text));
    // The meanwhile actions happen while the box is up, then the next answer is taken.
    settle();
    ModalReply reply = takeAnswer();
    // A message box has no fields, so any fills that came with its answer are dropped and noted.
    if (!takenFills_.empty()) note("a message box has no field: " + std::to_string(takenFills_.size()) + " fill(s) dropped");
    return reply;
}

void HeadlessDesktop::messageBoxAnswered(const ModalReply& reply, int result) {
    // Results other than IDOK and IDCANCEL are written as numbers.
    write(std::string("messagebox answered ") + ANSWER_NAMES[static_cast<int>(reply.answer)] +
          (reply.byDefault ? " (default)" : " (queued)") + " -> " +
          (result == IDOK ? "IDOK" : result == IDCANCEL ? "IDCANCEL" : std::to_string(result)));
}

void HeadlessDesktop::dialogShown(const DialogFacts& d) {
    const rc::DialogTemplate& t = *d.layout;
    std::string line = "dialog " + std::to_string(t.id) + " " + windowName(d.dialog) + " owner " +
                       windowName(d.owner) + " caption " + inQuotes(t.caption) + " at " + std::to_string(t.x) + " " +
                       std::to_string(t.y) + " size " + std::to_string(t.cx) + " " + std::to_string(t.cy) +
                       " style " + hex32(t.style);
    // The font is written only when the template has a size.
    if (t.fontSize > 0) line += " font " + std::to_string(t.fontSize) + " " + inQuotes(t.fontName);
    if (d.modeless) line += " modeless";
    write(line);
    for (int i = 0; i < t.controlCount; ++i) {
        const rc::DialogControl& c = t.controls[i];
        // An icon control shows its icon id instead of a text.
        std::string content = c.iconId ? "icon " + std::to_string(c.iconId) : inQuotes(c.text);
        write("  control " + std::string(c.statement) + " " + c.className + " id " + std::to_string(c.id) + " " +
              content + " at " + std::to_string(c.x) + " " + std::to_string(c.y) + " size " +
              std::to_string(c.cx) + " " + std::to_string(c.cy) + " style " + hex32(c.style));
    }
}

ModalReply HeadlessDesktop::awaitDialogAnswer(HWND dialog) {
    settle();
    // A dialog already given the default answer, which asks again with nothing queued, would wait
    // forever. The run stops with 3.
    if (answers_.empty() && defaultedDialogs_.contains(dialog))
        throw DesktopStop(3, "dialog " + windowName(dialog) + " stayed open after the default answer");
    ModalReply reply = takeAnswer();
    if (reply.byDefault) defaultedDialogs_.insert(dialog);
    // Fills are typed before the answer line is written, as a person fills the fields before
    // answering.
    typeFills(dialog, takenFills_);
    write("dialog " + windowName(dialog) + " answer " + ANSWER_NAMES[static_cast<int>(reply.answer)] +
          (reply.byDefault ? " (default)" : " (queued)"));
    return reply;
}

void HeadlessDesktop::dialogEnded(HWND dialog, INT_PTR result) {
    // Dropping the mark lets a later dialog with this handle take the default answer once more.
    defaultedDialogs_.erase(dialog);
    write("dialog " + windowName(dialog) + " ended with " + std::to_string(result));
}

namespace {

// The files an Open dialog lists in a folder under its chosen filter (from 1), by name:
// what Ctrl+A selects. Folders are listed but not chosen.
std::vector<std::string> listedFiles(const std::string& folder, const std::vector<OpenDialogFacts::Filter>& filters,
                                     DWORD filterIndex) {
    // The chosen filter's pattern is split on ';', so "*.csv;*.txt" gives two patterns. A filter
    // index out of range gives no patterns, and then every file is listed.
    std::vector<std::string> patterns;
    if (filterIndex >= 1 && filterIndex <= filters.size()) {
        std::stringstream all(filters[filterIndex - 1].pattern);
        for (std::string pattern; std::getline(all, pattern, ';');) patterns.push_back(pattern);
    }
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be read lists nothing. Names are sorted by byte value and directories
    // are left out.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        bool shown = patterns.empty();
        for (const std::string& pattern : patterns) shown = shown || fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
        if (shown && !entry.is_directory(ec)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

FileChoice HeadlessDesktop::runOpenDialog(const OpenDialogFacts& r) {
    write("opendialog " + fileDialogText(r));
    // Open and Save dialogs share one queue of scripted choices.
    return takeFileChoice(r);
}

FileChoice HeadlessDesktop::runSaveDialog(const OpenDialogFacts& r) {
    write("savedialog " + fileDialogText(r));
    return takeFileChoice(r);
}

void HeadlessDesktop::saveDialogAnswered(const FileChoice& choice, const FileDialogOutcome& outcome) {
    write("savedialog answer " + lastOpenAnswer_ + (choice.byDefault ? " (default)" : " (queued)"));
    // The last byte of the buffer is dropped before it is written.
    if (outcome.result) write("savedialog returned 1 " + inQuotes(outcome.buffer.substr(0, outcome.buffer.size() - 1)));
    else write("savedialog returned 0" + (outcome.failure.empty() ? std::string() : ": " + outcome.failure));
}

std::string HeadlessDesktop::fileDialogText(const OpenDialogFacts& r) {
    return "owner " + windowName(r.owner) + " title " + (r.title.empty() ? std::string("(default)") : inQuotes(r.title)) +
           " filter " + openDialogFilter(r.filters) + " initial " +
           (r.initialFolder.empty() ? std::string("(none)") : inQuotes(r.initialFolder)) + " flags " + hex32(r.flags) +
           " nMaxFile " + std::to_string(r.capacity);
}

FileChoice HeadlessDesktop::takeFileChoice(const OpenDialogFacts& r) {
    settle();
    // With nothing queued, scripted keeps ScriptedChoice's default values and the choice is marked
    // as the default.
    bool byDefault = fileChoices_.empty();
    ScriptedChoice scripted;
    if (!byDefault) {
        scripted = fileChoices_.front();
        fileChoices_.pop_front();
    }
    // The dialog starts in its initial folder, or in the current one when none is given.
    std::error_code ec;
    std::string start = r.initialFolder.empty() ? fs::current_path(ec).string() : r.initialFolder;
    FileChoice choice;
    choice.byDefault = byDefault;
    // A filter the dialog does not have cannot be chosen: the dialog keeps its own.
    if (scripted.filterIndex > r.filters.size()) write("ignored: filter " + std::to_string(scripted.filterIndex) +
                                                       " of a dialog with " + std::to_string(r.filters.size()));
    const DWORD filterIndex = scripted.filterIndex <= r.filters.size() ? scripted.filterIndex : 0;
    switch (scripted.kind) {
    case ScriptedChoice::Kind::Cancel:
        lastOpenAnswer_ = "cancel";
        break;
    case ScriptedChoice::Kind::Typed: {
        // A typed name is taken in the dialog's folder unless it is a full path.
        fs::path typed = fs::path(joinFolder(start, scripted.names.front())).lexically_normal();
        std::string path = typed.has_filename()
                               ? joinFolder(normalFolder(typed.parent_path().string()), typed.filename().string())
                               : typed.string();
        lastOpenAnswer_ = "type " + inQuotes(path);
        choice = FileChoice{true, {path}, byDefault};
        break;
    }
    case ScriptedChoice::Kind::Pick: {
        std::string folder = normalFolder(joinFolder(start, scripted.folder));
        lastOpenAnswer_ = "pick " + inQuotes(folder);
        choice.chosen = true;
        if (scripted.everyFile) {
            // The filter chosen by the script wins. Otherwise the dialog's own filterIndex decides
            // what Ctrl+A selects.
            std::vector<std::string> names = listedFiles(folder, r.filters, filterIndex != 0 ? filterIndex : r.filterIndex);
            lastOpenAnswer_ += " * (" + std::to_string(names.size()) + " files)";
            for (const std::string& name : names) choice.paths.push_back(joinFolder(folder, name));
            break;
        }
        // Names are joined to the folder without checking that the files exist.
        for (const std::string& name : scripted.names) {
            lastOpenAnswer_ += " " + inQuotes(name);
            choice.paths.push_back(joinFolder(folder, name));
        }
        break;
    }
    }
    // 0 means the dialog's own filter, and no "filter" is added to the answer text then.
    choice.filterIndex = filterIndex;
    if (filterIndex != 0) lastOpenAnswer_ += " filter " + std::to_string(filterIndex);
    return choice;
}

void HeadlessDesktop::openDialogAnswered(const FileChoice& choice, const FileDialogOutcome& outcome) {
    write("opendialog answer " + lastOpenAnswer_ + (choice.byDefault ? " (default)" : " (queued)"));
    if (outcome.result) {
        write("opendialog returned 1 buffer " + inQuotes(outcome.buffer) + " nFileOffset " +
              std::to_string(outcome.fileOffset));
    } else {
        write("opendialog returned 0" + (outcome.failure.empty() ? std::string() : ": " + outcome.failure));
    }
}

void HeadlessDesktop::clipboardOpened(HWND owner) { write("clipboard opened by " + windowName(owner)); }
void HeadlessDesktop::clipboardEmptied() { write("clipboard emptied"); }
// The text and its terminator: the bytes of the block the program filled.
bool HeadlessDesktop::clipboardTextSet(std::string_view text) {
    // The size counts the terminator too: "abc" is written as 4 bytes. The call always succeeds.
    write("clipboard set CF_TEXT " + std::to_string(text.size() + 1) + " bytes " + inQuotes(std::string(text) + '\0'));
    return true;
}
void HeadlessDesktop::clipboardClosed() { write("clipboard closed"); }

void HeadlessDesktop::beep(UINT type) {
    write("beep " + nameOf(BEEPS, type == 0xFFFFFFFFu ? -1 : static_cast<int>(type)));
}

void HeadlessDesktop::outsideCallFailed(std::string_view call, std::string_view detail) {
    write(std::string(call) + " failed (injected): " + std::string(detail));
}

void HeadlessDesktop::directoryChanged(const std::string& folder) {
    write("directory changed to " + inQuotes(folder));
    // The new folder is watched, so later file changes in it are reported.
    files_.watch(folder);
}

void HeadlessDesktop::noticeFault(std::string_view what) { write("! fault: " + std::string(what)); }
void HeadlessDesktop::note(std::string_view what) { write("note: " + std::string(what)); }

void HeadlessDesktop::menuOpenedByKey(HWND window, const rc::MenuItem& item, int) {
    note(std::string("menu \"") + item.text + "\" of " + windowName(window) +
         " opened by its mnemonic and closed again without a choice");
}

}  // namespace qv::headless
