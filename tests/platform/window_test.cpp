// Windows, the message queue and painting, accelerators, and modal boxes and dialogs, as
// the shell relies on them.
#include <algorithm>
#include <sstream>
#include <string>

#include "platform/common/state.h"
#include "tests/platform/desktop_fixture.h"

namespace qvtest {
namespace {

using WindowTest = DesktopTest;
using ModalTest = DesktopTest;

std::vector<UINT> messagesOf(const Recorder& r) {
    std::vector<UINT> out;
    for (const Received& m : r.messages) out.push_back(m.message);
    return out;
}

TEST_F(WindowTest, CreationSendsCreateThenSizeAndPaintsOnlyOnceShown) {
    // The second argument gives the class a brush, and the third leaves the window hidden, which
    // is why the first UpdateWindow below has nothing to paint.
    HWND hwnd = makeWindow(CS_HREDRAW | CS_VREDRAW, true, false);
    // This is an ASSERT because the index 1 used below must be the WM_SIZE, and nothing may be
    // painted before the window is shown.
    ASSERT_EQ(messagesOf(record), (std::vector<UINT>{WM_CREATE, WM_SIZE}));
    EXPECT_EQ(record.messages[1].wParam, WPARAM{SIZE_RESTORED});
    // The width 640 goes in the low word and the height 480 in the high word: the client size, not
    // the outer size.
    EXPECT_EQ(record.messages[1].lParam, MAKELPARAM(640, 480));
    UpdateWindow(hwnd);  // hidden: nothing to paint
    EXPECT_EQ(record.count(WM_PAINT), 0);
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    UpdateWindow(hwnd);  // shown: the whole client area, painted at once
    EXPECT_EQ(record.count(WM_PAINT), 1);
    EXPECT_EQ(record.lastPaint.rcPaint.right, 640);
    EXPECT_EQ(record.lastPaint.rcPaint.bottom, 480);
    UpdateWindow(hwnd);  // validated by BeginPaint: no second paint
    EXPECT_EQ(record.count(WM_PAINT), 1);
    RECT outer;
    GetWindowRect(hwnd, &outer);
    EXPECT_EQ(outer.right - outer.left, 648);  // frame 4 on each side
    EXPECT_EQ(outer.bottom - outer.top, 528);  // frame, caption 20, menu bar 20
    // The transcript repeats both sizes: outer 648 x 528 is 640 + 4 + 4 across and 480 + 4 + 4 +
    // 20 + 20 down.
    EXPECT_TRUE(saw("window w1 created class \"TEST\" title \"Test\" style 0x00CF0000 rect 0 0 648 528 client 640 480 "
                    "menu 109"));
}

TEST_F(WindowTest, GivenRectangleIsTheOuterRectangle) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = "PLAIN";
    // The first registration of "PLAIN" is the one the window below is created from.
    RegisterClassExA(&wc);
    EXPECT_EQ(RegisterClassExA(&wc), 0);  // a class name is registered once
    wc.cbSize = 48;                       // the 32-bit size is not this structure's
    wc.lpszClassName = "OTHER";
    // A wrong cbSize is refused even under a fresh name, so "OTHER" is never registered.
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    // The 300 x 200 given here is the outer rectangle at 10, 20. The client is 8 narrower for the
    // frame and 28 shorter for the frame plus a 20-pixel caption.
    HWND hwnd = CreateWindowExA(0, "PLAIN", "", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
    RECT outer;
    RECT client;
    GetWindowRect(hwnd, &outer);
    GetClientRect(hwnd, &client);
    EXPECT_EQ(outer.left, 10);
    EXPECT_EQ(outer.top, 20);
    EXPECT_EQ(outer.right, 310);
    EXPECT_EQ(outer.bottom, 220);
    EXPECT_EQ(client.right, 300 - 8);
    EXPECT_EQ(client.bottom, 200 - 28);  // no menu: frame and caption only
    // Creating a window of a class that was never registered fails with a null handle.
    EXPECT_EQ(CreateWindowExA(0, "NOSUCH", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, PostedMessagesComeBeforeQuitAndQuitBeforePaint) {
    HWND hwnd = makeWindow();
    InvalidateRect(hwnd, nullptr, TRUE);
    // Choosing File/Clear posts WM_COMMAND with the item id 32772 in the low word and 0 in the
    // high word.
    qv::chooseMenuItem(qv::mainWindow(), "File/Clear");
    PostQuitMessage(3);
    MSG msg;
    // The command comes out first even though the invalidation came earlier: a paint is only
    // produced once no posted message is waiting.
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, UINT{WM_COMMAND});
    EXPECT_EQ(msg.wParam, MAKEWPARAM(32772, 0));
    // WM_QUIT makes GetMessageA return FALSE, with PostQuitMessage's 3 in wParam; the queue still
    // holds the invalid region afterwards.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, UINT{WM_QUIT});
    EXPECT_EQ(msg.wParam, WPARAM{3});
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);  // the paint is still due
    EXPECT_EQ(msg.message, UINT{WM_PAINT});
}

TEST_F(WindowTest, UpdateRegionGrowsUntilBeginPaintValidatesIt) {
    HWND hwnd = makeWindow();
    RECT a{10, 10, 50, 20};
    RECT b{30, 15, 60, 40};
    // Both rectangles join into one bounding rectangle: left min(10,30)=10, top min(10,15)=10,
    // right max(50,60)=60, bottom max(20,40)=40. That gives a single paint of 10 10 60 40.
    InvalidateRect(hwnd, &a, FALSE);
    InvalidateRect(hwnd, &b, FALSE);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    ASSERT_EQ(msg.message, UINT{WM_PAINT});
    // Dispatching runs the recording procedure, whose BeginPaint fills lastPaint and validates the
    // region.
    DispatchMessageA(&msg);
    EXPECT_EQ(record.lastPaint.rcPaint.left, 10);
    EXPECT_EQ(record.lastPaint.rcPaint.top, 10);
    EXPECT_EQ(record.lastPaint.rcPaint.right, 60);
    EXPECT_EQ(record.lastPaint.rcPaint.bottom, 40);
    EXPECT_TRUE(saw("paint w1 10 10 60 40"));
    EXPECT_EQ(record.count(WM_ERASEBKGND), 1);  // only the first paint after showing erased
}

TEST_F(WindowTest, ErasingGoesThroughTheClassBrush) {
    struct Case {
        bool brush;
        // With a class brush the background is erased before WM_PAINT, so fErase is FALSE. Without
        // one, erasing is left to the painter and fErase is TRUE.
        BOOL fErase;  // what the painter is left to do
    } cases[] = {{true, FALSE}, {false, TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brush);
        qv::installBackend(&desktop);
        // Each case installs the backend again and empties the recorder, so only the window made
        // below is counted.
        record = Recorder{};
        HWND hwnd = makeWindow(CS_HREDRAW | CS_VREDRAW, c.brush);
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        EXPECT_EQ(record.lastPaint.fErase, c.fErase);
    }
}

// CS_HREDRAW | CS_VREDRAW repaint the whole client area after a size change; without
// them only what a larger window uncovers is painted.
TEST_F(WindowTest, SizeChangesRepaintAsTheClassStylesSay) {
    struct Case {
        const char* what;
        UINT style;
        int width, height;
        // Worked cases: with no redraw styles, 640 wide growing to 700 uncovers only the strip
        // 640..700. Shrinking uncovers nothing, so there is no paint. CS_VREDRAW alone repaints
        // everything only when the height changes.
        RECT painted;  // empty: no paint
    } cases[] = {
        {"redraw styles, smaller", CS_HREDRAW | CS_VREDRAW, 300, 200, {0, 0, 300, 200}},
        {"redraw styles, wider", CS_HREDRAW | CS_VREDRAW, 700, 480, {0, 0, 700, 480}},
        {"no styles, smaller", 0, 300, 200, {0, 0, 0, 0}},
        {"no styles, wider", 0, 700, 480, {640, 0, 700, 480}},
        {"only CS_VREDRAW, wider", CS_VREDRAW, 700, 480, {640, 0, 700, 480}},
        {"only CS_VREDRAW, taller", CS_VREDRAW, 640, 500, {0, 0, 640, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qv::installBackend(&desktop);
        record = Recorder{};
        makeWindow(c.style);
        // Paints made while the window was being created are counted first, so only the resize's
        // paint is compared.
        int paintsBefore = record.count(WM_PAINT);
        // The WM_SIZE is delivered at once, so it is the last recorded message before any pumping.
        ASSERT_EQ(qv::resizeClient(qv::mainWindow(), c.width, c.height), qv::InputResult::Delivered);
        EXPECT_EQ(record.messages.back().message, UINT{WM_SIZE});
        EXPECT_EQ(record.messages.back().lParam, MAKELPARAM(c.width, c.height));
        // The paint caused by the resize arrives only here, once pending messages are pumped.
        qv::pumpPendingMessages();
        // An empty expected rectangle (right not past left) means no paint is due.
        bool expectPaint = c.painted.right > c.painted.left;
        EXPECT_EQ(record.count(WM_PAINT), paintsBefore + (expectPaint ? 1 : 0));
        if (expectPaint) {
            EXPECT_EQ(record.lastPaint.rcPaint.left, c.painted.left);
            EXPECT_EQ(record.lastPaint.rcPaint.right, c.painted.right);
            EXPECT_EQ(record.lastPaint.rcPaint.bottom, c.painted.bottom);
        }
    }
}

TEST_F(WindowTest, MinimizeReportsZeroSizeAndRestoreRepaints) {
    HWND hwnd = makeWindow();
    ASSERT_EQ(qv::minimizeWindow(qv::mainWindow()), qv::InputResult::Delivered);
    // A minimized window reports SIZE_MINIMIZED with a zero size in lParam.
    EXPECT_EQ(record.messages.back().wParam, WPARAM{SIZE_MINIMIZED});
    EXPECT_EQ(record.messages.back().lParam, 0);
    InvalidateRect(hwnd, nullptr, TRUE);  // nothing to paint while minimized
    int paints = record.count(WM_PAINT);
    qv::pumpPendingMessages();
    EXPECT_EQ(record.count(WM_PAINT), paints);
    // Restoring sends WM_SIZE with the full 640 x 480 and lets the region held back while
    // minimized be painted.
    ASSERT_EQ(qv::restoreWindow(qv::mainWindow()), qv::InputResult::Delivered);
    EXPECT_EQ(record.messages.back().lParam, MAKELPARAM(640, 480));
    qv::pumpPendingMessages();
    EXPECT_EQ(record.count(WM_PAINT), paints + 1);
    // Restoring a window that is not minimized is refused with NotMinimized rather than delivered.
    EXPECT_EQ(qv::restoreWindow(qv::mainWindow()), qv::InputResult::NotMinimized);
}

TEST_F(WindowTest, PaintThatValidatesNothingIsReportedNotRepeated) {
    HWND hwnd = makeWindow();
    // The recording procedure now skips BeginPaint, so its WM_PAINT leaves the region invalid.
    record.validatePaints = false;
    InvalidateRect(hwnd, nullptr, FALSE);
    qv::pumpPendingMessages();  // would never return if WM_PAINT kept coming
    // The desktop reports the fault once instead of sending WM_PAINT again.
    EXPECT_TRUE(saw("! fault: WM_PAINT of w1 left the update region invalid (no BeginPaint)"));
    // Drawing with a device context obtained outside a BeginPaint/EndPaint pair is reported as a
    // fault too.
    TextOutA(nullptr, 0, 0, "x", 1);
    EXPECT_TRUE(saw("! fault: TextOutA with a device context outside BeginPaint/EndPaint"));
}

// Every way of closing ends in DestroyWindow, WM_DESTROY and the quit message.
TEST_F(WindowTest, CloseRequestsDestroyTheWindowByDefault) {
    struct Case {
        const char* what;
        // A plain function pointer: the captureless lambdas below convert to it.
        qv::InputResult (*act)();
    } cases[] = {
        {"close box", [] { return qv::requestClose(qv::mainWindow()); }},
        {"Alt+F4", [] { return qv::pressKey(qv::mainWindow(), VK_F4, {false, false, true}); }},
        {"WM_CLOSE", [] {
             // The default handling of WM_CLOSE is what destroys the window here.
             DefWindowProcA(qv::mainWindow(), WM_CLOSE, 0, 0);
             return qv::InputResult::Delivered;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qv::installBackend(&desktop);
        record = Recorder{};
        HWND hwnd = makeWindow();
        // The result is ignored; each case is judged by the loop below running to WM_QUIT.
        c.act();
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
        // The loop stops on WM_QUIT, and its wParam is the exit code compared here.
        EXPECT_EQ(msg.wParam, WPARAM{7});
        EXPECT_EQ(record.count(WM_DESTROY), 1);
        RECT r;
        // The handle no longer names a window once it is destroyed, so GetWindowRect fails.
        EXPECT_EQ(GetWindowRect(hwnd, &r), FALSE);
        EXPECT_EQ(qv::mainWindow(), nullptr);
    }
}

TEST_F(WindowTest, AcceleratorsMatchAltCharacters) {
    HWND hwnd = makeWindow();
    // The table is loaded by resource id 109, the id the main window's creation line gives its
    // menu.
    HACCEL table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(109));
    // Repeat count 1 in the low bits and bit 29 set, the context code that marks Alt as held.
    constexpr LPARAM ALT = 0x20000001;
    struct Case {
        UINT message;
        WPARAM key;
        LPARAM lParam;
        int translated;
    } cases[] = {
        {WM_SYSCHAR, '?', ALT, 1}, {WM_SYSCHAR, '/', ALT, 1}, {WM_CHAR, '?', 1, 0},
        {WM_SYSCHAR, '?', 1, 0},   {WM_SYSCHAR, 'x', ALT, 0}, {WM_KEYDOWN, '?', 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        record.messages.clear();
        MSG msg{hwnd, c.message, c.key, c.lParam, 0, POINT{0, 0}};
        // A translation sends WM_COMMAND to the window at once, so it is already recorded when the
        // call returns.
        EXPECT_EQ(TranslateAcceleratorA(hwnd, table, &msg), c.translated);
        if (c.translated) {
            ASSERT_EQ(record.messages.size(), 1u);
            EXPECT_EQ(record.messages[0].message, UINT{WM_COMMAND});
            EXPECT_EQ(record.messages[0].wParam, MAKEWPARAM(104, 1));  // accelerator: high word 1
        } else {
            EXPECT_TRUE(record.messages.empty());
        }
    }
    MSG msg{hwnd, WM_SYSCHAR, '?', ALT, 0, POINT{0, 0}};
    // A null table never translates, even for a key that matches with the real table.
    EXPECT_EQ(TranslateAcceleratorA(hwnd, nullptr, &msg), 0);
}

// Character entries look at Alt only (Shift is part of the character: Alt+Shift+/ types
// "?"); virtual-key entries need exactly the Shift, Ctrl and Alt they name.
TEST(AcceleratorMatch, ModifiersCountAsTheEntryFlagsSay) {
    constexpr LPARAM ALT = 0x20000001;
    constexpr qv::KeyModifiers NONE{}, SHIFT{true, false, false}, CTRL{false, true, false};
    constexpr qv::KeyModifiers ALT_KEYS{false, false, true}, ALT_SHIFT{true, false, true};
    constexpr qv::KeyModifiers CTRL_SHIFT{true, true, false};
    // No FVIRTKEY: a character entry, so only Alt is compared and Shift is ignored.
    const qv::rc::AccelEntry altQuestion{FALT, '?', 104};
    const qv::rc::AccelEntry ctrlO{FVIRTKEY | FCONTROL, 'O', 1};
    const qv::rc::AccelEntry ctrlShiftS{FVIRTKEY | FCONTROL | FSHIFT, 'S', 2};
    const qv::rc::AccelEntry altF5{FVIRTKEY | FALT, 0x74, 3};
    struct Case {
        const char* what;
        // Held by reference; the entries above live for the whole test.
        const qv::rc::AccelEntry& entry;
        UINT message;
        WPARAM key;
        LPARAM lParam;
        qv::KeyModifiers keys;
        bool matches;
    } cases[] = {
        {"Alt+?", altQuestion, WM_SYSCHAR, '?', ALT, ALT_KEYS, true},
        {"Alt+Shift+/ types ?", altQuestion, WM_SYSCHAR, '?', ALT, ALT_SHIFT, true},
        {"? without Alt", altQuestion, WM_CHAR, '?', 1, SHIFT, false},
        {"Ctrl+O", ctrlO, WM_KEYDOWN, 'O', 1, CTRL, true},
        {"O alone", ctrlO, WM_KEYDOWN, 'O', 1, NONE, false},
        {"Ctrl+Shift+O", ctrlO, WM_KEYDOWN, 'O', 1, CTRL_SHIFT, false},
        {"Ctrl+Alt+O", ctrlO, WM_SYSKEYDOWN, 'O', ALT, {false, true, true}, false},
        {"Ctrl+Shift+S", ctrlShiftS, WM_KEYDOWN, 'S', 1, CTRL_SHIFT, true},
        {"Ctrl+S", ctrlShiftS, WM_KEYDOWN, 'S', 1, CTRL, false},
        {"Alt+F5", altF5, WM_SYSKEYDOWN, 0x74, ALT, ALT_KEYS, true},
        {"F5", altF5, WM_KEYDOWN, 0x74, 1, NONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MSG msg{nullptr, c.message, c.key, c.lParam, 0, POINT{0, 0}};
        // The modifier state is passed in, so each case states the keys held independently of
        // lParam.
        EXPECT_EQ(qv::detail::acceleratorMatches(c.entry, msg, c.keys), c.matches);
    }
}

TEST_F(WindowTest, AltWithoutAcceleratorOpensAMenuByMnemonicOrBeeps) {
    HWND hwnd = makeWindow();
    // Alt+h has no accelerator, so the default handling opens the bar menu whose mnemonic is h.
    DefWindowProcA(hwnd, WM_SYSCHAR, 'h', 0x20000001);
    EXPECT_TRUE(saw("note: menu \"&Help\" of w1 opened by its mnemonic and closed again without a choice"));
    DefWindowProcA(hwnd, WM_SYSCHAR, 'x', 0x20000001);  // E&xit is in a drop-down, not on the bar
    // A character that is no bar mnemonic makes a beep instead.
    EXPECT_TRUE(saw("beep MB_OK"));
}

TEST_F(WindowTest, MenuChoicesPostTheItemsCommand) {
    makeWindow();
    struct Case {
        const char* path;
        WORD id;
    } cases[] = {{"File/Open...", 32771}, {"File/Clear", 32772},     {"File/Save settings", 32773},
                 {"File/Exit", 105},      {"SaveClip", 32775},       {"Help/About ...", 104},
                 {"Help/File format", 32774}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Choosing an item posts its command, so the next GetMessageA returns it.
        ASSERT_EQ(qv::chooseMenuItem(qv::mainWindow(), c.path), qv::InputResult::Delivered);
        MSG msg;
        ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
        EXPECT_EQ(msg.message, UINT{WM_COMMAND});
        // High word 0 marks a menu choice; an accelerator gives 1.
        EXPECT_EQ(msg.wParam, MAKEWPARAM(c.id, 0));
    }
    // Refused: a pop-up itself, an unknown item, an item without its menu, text not matching
    // exactly, a path under a bar item, and the empty path.
    for (const char* bad : {"File", "File/Nothing", "Exit", "Help/About", "SaveClip/x", ""})
        EXPECT_EQ(qv::chooseMenuItem(qv::mainWindow(), bad), qv::InputResult::NoSuchMenuItem) << bad;
}

// A message box's answer, and what it returns for the box's buttons.
TEST_F(ModalTest, MessageBoxAnswers) {
    struct Case {
        const char* answer;
        UINT type;
        int result;
        const char* said;
    } cases[] = {
        {"ok", MB_OK, IDOK, "messagebox answered ok (queued) -> IDOK"},
        {"enter", MB_OK, IDOK, "messagebox answered enter (queued) -> IDOK"},
        {"esc", MB_OK, IDOK, "messagebox answered esc (queued) -> IDOK"},
        {"esc", MB_OKCANCEL, IDCANCEL, "messagebox answered esc (queued) -> IDCANCEL"},
        {"", MB_OKCANCEL, IDOK, "messagebox answered ok (default) -> IDOK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " " + std::to_string(c.type));
        // An empty answer queues nothing, so the box takes its default. Esc on an OK-only box
        // still gives IDOK.
        if (*c.answer) desktop.perform(c.answer);
        // A null caption is logged as "(default)", and MB_ICONERROR as "icon error".
        EXPECT_EQ(MessageBoxA(nullptr, "a\nb", nullptr, c.type | MB_ICONERROR), c.result);
        EXPECT_TRUE(saw(c.said));
    }
    // The newline in the text appears escaped as \n in the transcript.
    EXPECT_TRUE(saw("messagebox owner none caption (default) icon error text \"a\\nb\""));
}

// While a box is up its owner is disabled: a person's commands do not reach it, but it
// still repaints.
TEST_F(ModalTest, BoxDisablesItsOwnerWhichStillRepaints) {
    HWND hwnd = makeWindow();
    // The meanwhile actions are queued to happen while the box is up.
    desktop.perform("meanwhile menu File/Clear");
    desktop.perform("meanwhile alt ?");
    desktop.perform("meanwhile expose");
    // Cleared so that the counts below cover only the time the box is up.
    record.messages.clear();
    MessageBoxA(hwnd, "busy", "Caption", MB_OK);
    EXPECT_EQ(record.count(WM_COMMAND), 0);
    EXPECT_EQ(record.count(WM_SYSCHAR), 0);
    EXPECT_EQ(record.count(WM_PAINT), 1);
    std::vector<std::string> l = lines();
    // The index of a line in the transcript; a missing line gets the end index and so sorts last.
    auto at = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) - l.begin(); };
    EXPECT_LT(at("meanwhile: expose"), at("messagebox answered ok (default) -> IDOK"));
    EXPECT_LT(at("paint w1 0 0 640 480 erase"), at("messagebox answered ok (default) -> IDOK"));
    // The menu command and Alt+? are each ignored once; the expose is not ignored and paints.
    EXPECT_EQ(std::count(l.begin(), l.end(), "ignored: the window is disabled while a modal box is up"), 2);
    // Enabled again afterwards.
    EXPECT_EQ(qv::chooseMenuItem(qv::mainWindow(), "File/Clear"), qv::InputResult::Delivered);
}

struct DialogLog {
    std::vector<UINT> messages;
    // When set, the procedure ends the dialog with 42 inside WM_INITDIALOG.
    bool endInInit = false;
};
// The dialog procedures reach their log only through this pointer, so each test sets it before
// opening a dialog.
DialogLog* dialogLog = nullptr;

INT_PTR CALLBACK aboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    dialogLog->messages.push_back(message);
    if (message == WM_INITDIALOG) {
        // Ending here still returns TRUE; the dialog closes before any queued answer is used.
        if (dialogLog->endInInit) EndDialog(dialog, 42);
        return TRUE;
    }
    // OK and Cancel end the dialog with their own id as its result.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    // FALSE leaves every other message to the dialog's default handling.
    return FALSE;
}

TEST_F(ModalTest, DialogClosesFourWays) {
    HWND owner = makeWindow();
    struct Case {
        const char* answer;
        INT_PTR result;
    } cases[] = {{"ok", IDOK}, {"enter", IDOK}, {"esc", IDCANCEL}, {"close", IDCANCEL}, {"", IDOK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        DialogLog log;
        dialogLog = &log;
        std::string answer = c.answer;
        // "close" written before an action that opens a box answers that box.
        if (answer == "close") script("menu Help/About ...\n");
        if (!answer.empty()) desktop.perform(answer);
        EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(103), owner, aboutProc, 0), c.result);
        ASSERT_FALSE(log.messages.empty());
        EXPECT_EQ(log.messages.front(), UINT{WM_INITDIALOG});
        // The close box goes WM_SYSCOMMAND, WM_CLOSE, then Cancel as a command.
        bool closed = std::find(log.messages.begin(), log.messages.end(), UINT{WM_CLOSE}) != log.messages.end();
        EXPECT_EQ(closed, answer == "close");
        EXPECT_EQ(qv::chooseMenuItem(qv::mainWindow(), "File/Clear"), qv::InputResult::Delivered);  // owner enabled again
        // Drains the WM_COMMAND posted by the menu choice so it cannot reach the next case's loop.
        qv::pumpPendingMessages();
    }
    // Each About box is a window and its six controls.
    EXPECT_TRUE(saw("dialog w23 answer close (queued)"));
    EXPECT_TRUE(saw("dialog w30 answer ok (default)"));
    // At seven handles per box, the five boxes are w2, w9, w16, w23 and w30. w16 is the third,
    // esc, ending with IDCANCEL, 2.
    EXPECT_TRUE(saw("dialog w16 ended with 2"));
}

TEST_F(ModalTest, DialogEndedDuringInitTakesNoAnswerAndMissingTemplateFails) {
    HWND owner = makeWindow();
    DialogLog log;
    log.endInInit = true;
    dialogLog = &log;
    // This esc is queued but never used, because the dialog ends during its initialisation.
    desktop.perform("esc");
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(103), owner, aboutProc, 0), 42);
    EXPECT_TRUE(saw("dialog w2 ended with 42"));
    // A template id with no template makes DialogBoxParamA return -1.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(999), owner, aboutProc, 0), -1);
    EXPECT_EQ(desktop.finish(0), 0);
    // Finishing the run notes the unused esc answer.
    EXPECT_TRUE(saw("note: 1 box answer(s) never used"));
}

// A modal dialog's controls are windows of their own: its procedure sets and reads them,
// WM_INITDIALOG's TRUE puts the focus on the first tab stop, WM_NEXTDLGCTL gives it back
// to the field with its text selected, and what the person types reaches the field before
// each answer. A dialog that will not end on an answer takes
// the next fill and answer.
constexpr int QUESTION_TEMPLATE = 130;  // a question with one field: 1102, its problem line 1103
INT_PTR CALLBACK fieldProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        // The field starts as "um". Returning TRUE puts the focus on the first tab stop.
        SetDlgItemTextA(dialog, 1102, "um");
        return TRUE;
    }
    if (message != WM_COMMAND || (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL)) return FALSE;
    char text[16];
    EXPECT_EQ(GetDlgItemTextA(dialog, 1102, text, 3), 2u);  // cut to the room given, terminated
    // OK with anything but "mm" shows the problem line and returns the focus to the field with its
    // text selected. The dialog stays open and takes the next queued answer.
    if (LOWORD(wParam) == IDOK && std::string(text) != "mm") {
        SetDlgItemTextA(dialog, 1103, "not mm");
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 1102)), TRUE);
        return TRUE;
    }
    // Cancel, or OK with "mm", ends the dialog with that button's id.
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
}

TEST_F(ModalTest, AModalDialogsFieldTakesWhatIsTypedBeforeEachAnswer) {
    HWND owner = makeWindow();
    struct Case {
        const char* script;
        INT_PTR result;
        std::vector<std::string> said;
    } cases[] = {
        {"fill 1102 cmx\nok\nfill 1102 mm\nenter\n", IDOK,
         {R"(text w2 id 1102 "um")", "focus w2 id 1102", "select w2 id 1102 0 -1", R"(dialog w2 field 1102 "cmx" (queued))",
          "dialog w2 answer ok (queued)", R"(text w2 id 1103 "not mm")", "focus w2 id 1102", "select w2 id 1102 0 -1",
          R"(dialog w2 field 1102 "mm" (queued))",
          "dialog w2 answer enter (queued)", "dialog w2 ended with 1"}},
        {"fill 1102 mm\nesc\n", IDCANCEL,
         {R"(text w10 id 1102 "um")", "focus w10 id 1102", "select w10 id 1102 0 -1", R"(dialog w10 field 1102 "mm" (queued))",
          "dialog w10 answer esc (queued)", "dialog w10 ended with 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::istringstream script(c.script);
        // Each script line is performed in order before the dialog opens, so the desktop holds the
        // fills and answers in the order they are used.
        for (std::string line; std::getline(script, line);) desktop.perform(line);
        EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(QUESTION_TEMPLATE), owner, fieldProc, 0), c.result);
        std::vector<std::string> said;
        // Only text, focus, select and dialog lines are kept for comparison.
        for (const std::string& line : lines())
            if (line.starts_with("text w") || line.starts_with("focus w") || line.starts_with("select w") ||
                line.starts_with("dialog w"))
                said.push_back(line);
        // std::search needs the expected lines to appear consecutively and in this order.
        EXPECT_TRUE(std::search(said.begin(), said.end(), c.said.begin(), c.said.end()) != said.end())
            << ::testing::PrintToString(said);
    }
    EXPECT_EQ(GetDlgItem(qv::detail::toHwnd(2), 1102), nullptr);  // gone with their dialog
}

// The desktop ends a run that cannot end by itself, instead of waiting for ever.
TEST_F(ModalTest, DesktopStopsAProgramThatWillNotEnd) {
    makeWindow();
    // The recorder ignores WM_CLOSE, so the close box cannot end the program.
    record.ignoreClose = true;
    // A script holding only a comment leaves nothing to perform, so the input runs out at once.
    script("# nothing but a comment\n");
    MSG msg;
    try {
        while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
        ADD_FAILURE() << "the loop ended";
    } catch (const qv::headless::DesktopStop& stop) {
        // The desktop stops the run by throwing DesktopStop with code 2 from inside GetMessageA.
        EXPECT_EQ(stop.code, 2);
    }
    EXPECT_TRUE(saw("end of input: clicking the close box of w1"));
    // The close box was clicked once before the run was stopped.
    EXPECT_EQ(record.count(WM_CLOSE), 1);

    DialogLog log;
    dialogLog = &log;
    // This procedure never calls EndDialog, so no answer can close the box.
    auto neverEnds = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
        dialogLog->messages.push_back(message);
        return FALSE;
    };
    try {
        // The main window still exists, because its close was ignored above.
        DialogBoxParamA(nullptr, MAKEINTRESOURCEA(103), qv::mainWindow(), neverEnds, 0);
        ADD_FAILURE() << "the dialog ended";
    } catch (const qv::headless::DesktopStop& stop) {
        EXPECT_EQ(stop.code, 3);
    }
    // The default answer is given before the desktop stops the dialog with code 3.
    EXPECT_TRUE(saw("dialog w2 answer ok (default)"));
}

}  // namespace
}  // namespace qvtest
