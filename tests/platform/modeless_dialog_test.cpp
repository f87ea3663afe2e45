// A modeless dialog in-process: its controls as child windows, the dialog manager's keys
// in IsDialogMessageA, edit fields and their EN_CHANGE, and pictures drawn by
// StretchDIBits kept in the display list with their rows from the top.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "desktop_fixture.h"

namespace {

using qvtest::DesktopTest;

// The program's hydraulics window template: edit fields 1001 and 1002, Apply (IDOK,
// the default button), Close (IDCANCEL), two read-only fields, a picture area and two
// more buttons.
constexpr WORD HYDRAULICS_TEMPLATE = 120;
constexpr int AREA_FIELD = 1001;
constexpr int WIDTH_FIELD = 1002;
constexpr int SUMMARY_FIELD = 1003;

struct Command {
    WORD id;
    WORD code;
};
std::vector<Command>* commands = nullptr;

INT_PTR CALLBACK commandProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message != WM_COMMAND) return FALSE;
    commands->push_back(Command{LOWORD(wParam), HIWORD(wParam)});
    return TRUE;
}

class ModelessTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        commands = &seen;
        owner = makeWindow();
        dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(HYDRAULICS_TEMPLATE), owner, commandProc, 0);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override {
        commands = nullptr;
        DesktopTest::TearDown();
    }

    // A key as the message loop gets it: posted to the focused control, then offered to
    // the dialog manager.
    void press(UINT key, bool shift = false) {
        ASSERT_EQ(qv::pressKey(GetFocus(), key, qv::KeyModifiers{shift, false, false}), qv::InputResult::Delivered);
        MSG msg;
        ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
        EXPECT_TRUE(IsDialogMessageA(dialog, &msg));
    }

    std::vector<Command> seen;
    HWND owner = nullptr;
    HWND dialog = nullptr;
};

TEST_F(ModelessTest, KeysMoveTheFocusAndPressTheButtons) {
    struct Case {
        const char* name;
        UINT key;
        bool shift;
        int focusAfter;     // the control with the focus afterwards
        int commandId;      // the WM_COMMAND the dialog hears, 0 for none
    } cases[] = {
        {"Tab from the first field", VK_TAB, false, WIDTH_FIELD, 0},
        {"Tab to the default button", VK_TAB, false, IDOK, 0},
        {"Enter on a focused button presses it", VK_RETURN, false, IDOK, IDOK},
        {"Tab to Close", VK_TAB, false, IDCANCEL, 0},
        {"Enter on Close presses Close", VK_RETURN, false, IDCANCEL, IDCANCEL},
        {"Shift+Tab goes back", VK_TAB, true, IDOK, 0},
        {"Esc is Cancel wherever the focus is", VK_ESCAPE, false, IDOK, IDCANCEL},
    };
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), AREA_FIELD);  // WM_INITDIALOG returned TRUE
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        press(c.key, c.shift);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focusAfter);
        if (c.commandId == 0) {
            EXPECT_TRUE(seen.empty());
        } else {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].id, c.commandId);
            EXPECT_EQ(seen[0].code, BN_CLICKED);
        }
    }
    // Shift+Tab from the first tab stop wraps to the last.
    SetFocus(GetDlgItem(dialog, AREA_FIELD));
    press(VK_TAB, true);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1007);
}

TEST_F(ModelessTest, EnterInAFieldPressesTheDefaultButton) {
    press(VK_RETURN);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, IDOK);
}

TEST_F(ModelessTest, FieldsTakeTypingAndTellTheDialog) {
    HWND area = GetDlgItem(dialog, AREA_FIELD);
    for (char c : std::string("1.55\b mm2")) ASSERT_EQ(qv::typeCharacter(area, c, {}), qv::InputResult::Delivered);
    qv::pumpPendingMessages();
    char text[16];
    EXPECT_EQ(GetDlgItemTextA(dialog, AREA_FIELD, text, sizeof text), 7u);
    EXPECT_STREQ(text, "1.5 mm2");
    EXPECT_EQ(seen.size(), 9u);  // EN_CHANGE for each character and the backspace
    EXPECT_EQ(seen.back().code, EN_CHANGE);
    // A read-only field keeps its text; a short buffer gets what fits and its terminator.
    SetDlgItemTextA(dialog, SUMMARY_FIELD, "Dh = 1");
    qv::typeCharacter(GetDlgItem(dialog, SUMMARY_FIELD), 'x', {});
    qv::pumpPendingMessages();
    EXPECT_EQ(GetDlgItemTextA(dialog, SUMMARY_FIELD, text, 4), 3u);
    EXPECT_STREQ(text, "Dh ");
    EXPECT_EQ(GetDlgItemTextA(dialog, 4242, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(qv::editControl(GetDlgItem(dialog, SUMMARY_FIELD), "typed"), qv::InputResult::WindowDisabled);
    EXPECT_TRUE(saw("text w2 id 1003 \"Dh = 1\""));
}

TEST_F(ModelessTest, DestroyingTheDialogTakesItsControls) {
    HWND width = GetDlgItem(dialog, WIDTH_FIELD);
    ASSERT_TRUE(IsWindow(width));
    EXPECT_EQ(GetParent(width), dialog);
    EXPECT_EQ(qv::mainWindow(), owner);  // neither the dialog nor a control
    DestroyWindow(dialog);
    EXPECT_FALSE(IsWindow(width));
    EXPECT_EQ(qv::newestModelessDialog(), nullptr);
    EXPECT_TRUE(saw("window w2 destroyed"));
}

// A 2 x 2 picture given bottom-up (positive height) and top-down (negative height) is kept
// the same way round; what StretchDIBits cannot draw is refused.
std::vector<uint32_t>* picture = nullptr;
int pictureHeight = 0;
int drawn = -1;

INT_PTR CALLBACK pictureProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    if (message != WM_PAINT) return message == WM_INITDIALOG ? TRUE : FALSE;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, pictureHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    drawn = StretchDIBits(dc, 10, 20, 4, 4, 0, 0, 2, 2, picture->data(), &info, DIB_RGB_COLORS, SRCCOPY);
    EndPaint(hwnd, &ps);
    return TRUE;
}

TEST_F(DesktopTest, StretchDIBitsKeepsRowsFromTheTop) {
    HWND owner = makeWindow();
    struct Case {
        const char* name;
        std::vector<uint32_t> bits;
        int height;
        int result;
        std::vector<uint32_t> kept;
    } cases[] = {
        {"top-down", {0xFF000001, 0x000002, 0x000003, 0x000004}, -2, 2, {0x000001, 0x000002, 0x000003, 0x000004}},
        {"bottom-up", {0x000003, 0x000004, 0x000001, 0x000002}, 2, 2, {0x000001, 0x000002, 0x000003, 0x000004}},
        {"source smaller than the bitmap", {0, 0, 0, 0, 0, 0}, 3, 0, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        picture = &c.bits;
        pictureHeight = c.height;
        HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(HYDRAULICS_TEMPLATE), owner, pictureProc, 0);
        qv::pumpPendingMessages();
        EXPECT_EQ(drawn, c.result);
        const qv::DisplayList* list = qv::displayList(dialog);
        ASSERT_NE(list, nullptr);
        std::vector<uint32_t> kept;
        for (const qv::PaintLayer& layer : *list)
            for (const qv::DrawnImage& image : layer.images) kept = image.pixels;
        EXPECT_EQ(kept, c.kept);
        DestroyWindow(dialog);
    }
    picture = nullptr;
}

}  // namespace
