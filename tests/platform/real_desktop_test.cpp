// What a real desktop gives our Win32 layer that the scripted one does not: geometry it
// decided itself, choices across folders, a clipboard that may refuse, dialog units in
// its own font, and 8-bit text shown as UTF-8.
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "tests/platform/desktop_fixture.h"

namespace qvtest {
namespace {

namespace fs = std::filesystem;

// The headless desktop with the answers a real desktop may give instead of its own.
class RealisticDesktop : public qv::headless::HeadlessDesktop {
public:
    using HeadlessDesktop::HeadlessDesktop;
    std::vector<std::string> chosenPaths;
    bool clipboardRefuses = false;
    std::vector<qv::DialogFacts> dialogs;

    qv::FileChoice runOpenDialog(const qv::OpenDialogFacts&) override {
        return qv::FileChoice{!chosenPaths.empty(), chosenPaths, false};
    }
    bool clipboardTextSet(std::string_view text) override {
        return !clipboardRefuses && HeadlessDesktop::clipboardTextSet(text);
    }
    void dialogShown(const qv::DialogFacts& facts) override { dialogs.push_back(facts); }
    qv::ModalReply awaitDialogAnswer(HWND) override { return {qv::ModalAnswer::Escape, false}; }
};

class RealDesktopTest : public DesktopTest {
protected:
    void SetUp() override {
        qv::installBackend(&realistic);
        recorder = &record;
    }
    RealisticDesktop realistic{actions, transcript};
};

RECT rectOf(LONG left, LONG top, LONG width, LONG height) { return {left, top, left + width, top + height}; }

// A move repaints nothing; a new size sends WM_SIZE and repaints all (the redraw styles);
// minimising reports a zero size, and coming back repaints; maximising says so. The
// normal rectangle follows only a window that is neither minimised nor maximised,
// whatever the desktop reports meanwhile.
TEST_F(RealDesktopTest, TheDesktopsGeometryBecomesTheWindowsOwn) {
    HWND hwnd = makeWindow();
    qv::pumpPendingMessages();
    const RECT normal = rectOf(50, 60, 808, 628);
    struct Step {
        const char* what;
        qv::WindowGeometry geometry;
        bool sized;
        WPARAM kind;
        LPARAM size;
        bool repainted;
        UINT showCmd;
        RECT normal;
    } steps[] = {
        {"moved", {rectOf(50, 60, 648, 528), 640, 480, qv::SizeState::Restored}, false, 0, 0, false, SW_SHOWNORMAL,
         rectOf(50, 60, 648, 528)},
        {"resized", {normal, 800, 575, qv::SizeState::Restored}, true, SIZE_RESTORED, MAKELPARAM(800, 575), true,
         SW_SHOWNORMAL, normal},
        {"minimised", {rectOf(-32000, -32000, 160, 28), 0, 0, qv::SizeState::Minimized}, true, SIZE_MINIMIZED, 0, false,
         SW_SHOWMINIMIZED, normal},
        {"restored", {normal, 800, 575, qv::SizeState::Restored}, true, SIZE_RESTORED, MAKELPARAM(800, 575), true,
         SW_SHOWNORMAL, normal},
        {"maximised", {rectOf(-1, -1, 1282, 1026), 1280, 980, qv::SizeState::Maximized}, true, SIZE_MAXIMIZED,
         MAKELPARAM(1280, 980), true, SW_SHOWMAXIMIZED, normal},
        {"minimised from maximised", {rectOf(0, 0, 1, 1), 0, 0, qv::SizeState::Minimized}, true, SIZE_MINIMIZED, 0,
         false, SW_SHOWMINIMIZED, normal},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        record.messages.clear();
        ASSERT_EQ(qv::windowConfigured(hwnd, s.geometry), qv::InputResult::Delivered);
        qv::pumpPendingMessages();
        EXPECT_EQ(record.count(WM_SIZE), s.sized ? 1 : 0);
        if (s.sized) {
            EXPECT_EQ(record.messages.front().wParam, s.kind);
            EXPECT_EQ(record.messages.front().lParam, s.size);
        }
        EXPECT_EQ(record.count(WM_PAINT), s.repainted ? 1 : 0);
        RECT outer{};
        GetWindowRect(hwnd, &outer);
        EXPECT_EQ(outer.left, s.geometry.outer.left);
        EXPECT_EQ(outer.bottom, s.geometry.outer.bottom);
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        ASSERT_EQ(GetWindowPlacement(hwnd, &placement), TRUE);
        EXPECT_EQ(placement.showCmd, s.showCmd);
        EXPECT_EQ(placement.rcNormalPosition.left, s.normal.left);
        EXPECT_EQ(placement.rcNormalPosition.top, s.normal.top);
        EXPECT_EQ(placement.rcNormalPosition.right, s.normal.right);
        EXPECT_EQ(placement.rcNormalPosition.bottom, s.normal.bottom);
    }
    WINDOWPLACEMENT unsized{};  // length not set: refused, as Windows documents it
    EXPECT_EQ(GetWindowPlacement(hwnd, &unsized), FALSE);
}

// A chooser that selects from Recent or a search returns files of several folders: the
// buffer names their deepest common folder, and folder + "/" + name is each full path.
TEST_F(RealDesktopTest, AChoiceAcrossFoldersIsWrittenUnderTheirCommonFolder) {
    fs::path root = fs::temp_directory_path() / ("qv-choice-" + std::to_string(getpid()));
    fs::create_directories(root / "a");
    fs::create_directories(root / "b" / "c");
    std::string base = fs::canonical(root).string();
    fs::path before = fs::current_path();
    realistic.chosenPaths = {base + "/a/x.dat", base + "/b/c/y.dat"};
    char buffer[200] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = sizeof buffer;
    ofn.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT;
    ASSERT_EQ(GetOpenFileNameA(&ofn), TRUE);
    std::string expected = base + '\0' + "a/x.dat" + '\0' + "b/c/y.dat" + '\0' + '\0';
    EXPECT_EQ(std::string(buffer, expected.size()), expected);
    EXPECT_EQ(ofn.nFileOffset, base.size() + 1);
    EXPECT_EQ(fs::current_path().string(), base);  // no OFN_NOCHANGEDIR: the dialog moved us there
    fs::current_path(before);
    fs::remove_all(root);
}

// When the desktop's clipboard will not take the text, SetClipboardData fails for real:
// the block stays the program's to free, and the clipboard stays empty.
TEST_F(RealDesktopTest, AClipboardThatRefusesLeavesTheBlockWithTheProgram) {
    HWND hwnd = makeWindow();
    realistic.clipboardRefuses = true;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(block), "ab", 3);
    GlobalUnlock(block);
    ASSERT_EQ(OpenClipboard(hwnd), TRUE);
    EmptyClipboard();
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
    CloseClipboard();
    EXPECT_EQ(GlobalFree(block), nullptr);  // ours: freed without a fault
    EXPECT_EQ(qv::unfreedBlocks().blocks, 0);
    for (const std::string& line : lines()) EXPECT_FALSE(line.starts_with("! fault")) << line;
}

// Dialog units become pixels from the dialog font's base units: x by a quarter of the
// average character width, y by an eighth of its height, rounded as MulDiv rounds.
TEST_F(RealDesktopTest, DialogUnitsBecomePixelsInTheDialogsFont) {
    HWND hwnd = makeWindow();
    DialogBoxParamA(nullptr, MAKEINTRESOURCEA(103), hwnd, [](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
        if (m == WM_COMMAND) EndDialog(d, LOWORD(w));
        return m == WM_INITDIALOG || m == WM_COMMAND;
    }, 0);
    ASSERT_EQ(realistic.dialogs.size(), 1u);
    const qv::DialogFacts& about = realistic.dialogs.front();
    EXPECT_EQ(about.shownCaption, "About");
    // 8 x 16 cells: 2 pixels per dialog unit either way.
    EXPECT_EQ(about.pixels.left, 44);
    EXPECT_EQ(about.pixels.bottom, 2 * (17 + 75));
    const qv::ControlFacts* ok = nullptr;
    for (const qv::ControlFacts& c : about.controls)
        if (c.control->id == IDOK) ok = &c;
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->pixels.left, 390);
    EXPECT_EQ(ok->pixels.top, 12);
    EXPECT_EQ(ok->pixels.right - ok->pixels.left, 60);
    EXPECT_EQ(ok->pixels.bottom - ok->pixels.top, 22);
    EXPECT_EQ(ok->shownText, "OK");
    EXPECT_NE(about.controls.front().icon, nullptr);  // the picture of icon 107
}

TEST(DisplayText, EightBitTextBecomesUtf8) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"ASCII", "Quercus robur B07", "Quercus robur B07"},
        {"UTF-8 stays", "20 \xC2\xB5m", "20 \xC2\xB5m"},
        {"Latin-1 micro sign", "20 \xB5m", "20 \xC2\xB5m"},
        {"Latin-1 e acute", "Ch\xEAne", "Ch\xC3\xAAne"},
        {"overlong slash is two Latin-1 bytes", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"a sequence cut by the end", "x\xE2\x82", "x\xC3\xA2\xC2\x82"},
        {"a surrogate is not UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qv::displayText(c.bytes), c.shown);
    }
}

}  // namespace
}  // namespace qvtest
