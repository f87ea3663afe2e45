// What common keeps for every backend: the display list a toolkit replays, and the Alt
// keys it offers to the program and gets back for its own menu bar.
#include "tests/platform/desktop_fixture.h"

namespace qvtest {
namespace {

// The headless desktop, also noting what a toolkit would be told to redraw.
class RedrawingDesktop : public qv::headless::HeadlessDesktop {
public:
    using HeadlessDesktop::HeadlessDesktop;
    std::vector<RECT> redrawn;
    void painted(HWND, const RECT& area) override { redrawn.push_back(area); }
};

// Paints one 8-bit text at the top-left corner of what it is asked to paint.
LRESULT CALLBACK textPainter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcA(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    TextOutA(hdc, ps.rcPaint.left, ps.rcPaint.top, "\xE9t\xE9", 3);
    EndPaint(hwnd, &ps);
    return 0;
}

class SeamTest : public DesktopTest {
protected:
    void SetUp() override {
        qv::installBackend(&redrawing);
        recorder = &record;
    }
    HWND painterWindow() {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = textPainter;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = "PAINTER";
        EXPECT_NE(RegisterClassExA(&wc), 0);
        HWND hwnd = CreateWindowExA(0, "PAINTER", "Painter", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT,
                                    0, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
        return hwnd;
    }
    RedrawingDesktop redrawing{actions, transcript};
};

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Each paint joins the list clipped to its update rectangle; an erasing paint hides the
// earlier paints inside it, and one over the whole client area replaces the list.
TEST_F(SeamTest, DisplayListKeepsWhatEachPaintLeftVisible) {
    HWND hwnd = painterWindow();
    const RECT all{0, 0, 640, 480}, part{10, 10, 50, 20}, around{0, 0, 100, 100};
    struct Step {
        const char* what;
        const RECT* invalid;  // null: the whole client area
        BOOL erase;
        std::vector<RECT> clips;
    } steps[] = {
        {"a part drawn over", &part, FALSE, {all, part}},
        {"an erased part around it", &around, TRUE, {all, around}},
        {"the whole area unerased", nullptr, FALSE, {all, around, all}},
        {"the whole area erased", nullptr, TRUE, {all}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        redrawing.redrawn.clear();
        InvalidateRect(hwnd, s.invalid, s.erase);
        UpdateWindow(hwnd);
        const qv::DisplayList* list = qv::displayList(hwnd);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->size(), s.clips.size());
        for (std::size_t k = 0; k < s.clips.size(); ++k) EXPECT_TRUE(sameRect((*list)[k].clip, s.clips[k])) << k;
        const qv::PaintLayer& last = list->back();
        ASSERT_EQ(last.texts.size(), 1u);
        EXPECT_EQ(last.texts[0].text, "\xC3\xA9t\xC3\xA9");  // shown as UTF-8
        EXPECT_EQ(last.texts[0].x, last.clip.left);
        ASSERT_EQ(redrawing.redrawn.size(), 1u);
        EXPECT_TRUE(sameRect(redrawing.redrawn[0], last.clip));
    }
    DestroyWindow(hwnd);
    EXPECT_EQ(qv::displayList(hwnd), nullptr);
}

// The program sees a key with Alt first; a bar mnemonic nobody took goes back to the
// toolkit, which keeps every other key, and the key on its way back, for itself.
TEST_F(SeamTest, AltKeysGoToTheProgramAndMnemonicsComeBack) {
    constexpr qv::KeyModifiers NONE{}, ALT{false, false, true};
    struct Case {
        const char* what;
        UINT virtualKey;
        char32_t character;
        qv::KeyModifiers keys;
        bool taken;
        bool handedBack;
    } cases[] = {
        {"no Alt", 0, U'h', NONE, false, false},
        {"a bar mnemonic", 0, U'h', ALT, true, true},
        {"no bar mnemonic", 0, U'x', ALT, true, false},
        {"outside 8 bits", 0, U'\u20AC', ALT, false, false},
        {"Alt+F4", VK_F4, 0, ALT, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qv::installBackend(&redrawing);
        record = Recorder{};
        HWND hwnd = makeWindow();
        int handedBack = 0;
        bool takenAgain = true;
        bool taken = qv::offerAltKey(hwnd, c.virtualKey, c.character, c.keys, [&] {
            ++handedBack;
            takenAgain = qv::offerAltKey(hwnd, 0, c.character, c.keys, [] {});
        });
        qv::pumpPendingMessages();
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(handedBack, c.handedBack ? 1 : 0);
        EXPECT_EQ(takenAgain, !c.handedBack);  // the key on its way back is the toolkit's
        EXPECT_EQ(record.count(WM_DESTROY), c.virtualKey == VK_F4 ? 1 : 0);
    }
}

}  // namespace
}  // namespace qvtest
