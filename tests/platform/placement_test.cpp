// Placing windows: which monitor a rectangle belongs to, as MonitorFromRect chooses it, the
// work area GetMonitorInfoA gives, and SetWindowPos with its flags.
#include "tests/platform/desktop_fixture.h"

namespace qvtest {
namespace {

// Three monitors side by side, as a desk with a laptop's screen under a pair of displays:
// the primary 1920 x 1080 at the origin with a taskbar along its bottom, one left of it,
// and one below its right half. Listed with the primary one not first, as a toolkit may.
class ThreeMonitorDesktop : public qv::headless::HeadlessDesktop {
public:
    using HeadlessDesktop::HeadlessDesktop;
    std::vector<qv::MonitorFacts> monitors() override {
        return {{{-1280, 0, 0, 1024}, {-1280, 0, 0, 1024}, false},
                {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true},
                {{960, 1080, 2240, 1880}, {960, 1080, 2240, 1880}, false}};
    }
};

class PlacementTest : public DesktopTest {
protected:
    void SetUp() override {
        qv::installBackend(&desk);
        recorder = &record;
    }
    // The monitor's rectangle, or {} for none.
    RECT monitorOf(const RECT& r, DWORD flags) {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        HMONITOR monitor = MonitorFromRect(&r, flags);
        if (monitor == nullptr) return RECT{};
        EXPECT_TRUE(GetMonitorInfoA(monitor, &info));
        return info.rcMonitor;
    }
    ThreeMonitorDesktop desk{actions, transcript};
};

void expectRect(const RECT& actual, const RECT& expected) {
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
}

constexpr RECT LEFT{-1280, 0, 0, 1024};
constexpr RECT PRIMARY{0, 0, 1920, 1080};
constexpr RECT BELOW{960, 1080, 2240, 1880};

TEST_F(PlacementTest, MonitorFromRectTakesTheLargestOverlapElseWhatItIsAskedFor) {
    struct Case {
        const char* name;
        RECT rect;
        DWORD flags;
        RECT expected;  // {} for no monitor
    };
    const Case cases[] = {
        {"inside the primary", {100, 100, 500, 400}, MONITOR_DEFAULTTONULL, PRIMARY},
        {"mostly on the left one", {-600, 100, 100, 400}, MONITOR_DEFAULTTONULL, LEFT},
        {"mostly on the primary", {-100, 100, 600, 400}, MONITOR_DEFAULTTONULL, PRIMARY},
        {"mostly on the one below", {1000, 1000, 1400, 1500}, MONITOR_DEFAULTTONULL, BELOW},
        {"touching an edge only is no overlap", {1920, 0, 2200, 300}, MONITOR_DEFAULTTONULL, {}},
        {"off every monitor, nearest: right of the primary", {2500, 100, 2800, 300}, MONITOR_DEFAULTTONEAREST, PRIMARY},
        {"off every monitor, nearest: far left", {-9000, 500, -8000, 700}, MONITOR_DEFAULTTONEAREST, LEFT},
        {"off every monitor, nearest: under the one below", {2000, 5000, 2300, 5300}, MONITOR_DEFAULTTONEAREST, BELOW},
        {"off every monitor, the primary asked for", {-9000, 500, -8000, 700}, MONITOR_DEFAULTTOPRIMARY, PRIMARY},
        {"off every monitor, none asked for", {-9000, 500, -8000, 700}, MONITOR_DEFAULTTONULL, {}},
        {"the ends of 32 bits", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, MONITOR_DEFAULTTONULL, PRIMARY},
        {"an empty rectangle on the left one", {-500, 500, -500, 500}, MONITOR_DEFAULTTONEAREST, LEFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(monitorOf(c.rect, c.flags), c.expected);
    }
}

TEST_F(PlacementTest, GetMonitorInfoGivesTheWorkAreaAndRefusesWhatIsNotAMonitor) {
    RECT r{100, 100, 200, 200};
    HMONITOR primary = MonitorFromRect(&r, MONITOR_DEFAULTTONULL);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoA(primary, &info));
    expectRect(info.rcWork, {0, 0, 1920, 1040});
    EXPECT_EQ(info.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
    r = {-300, 0, -200, 100};
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromRect(&r, MONITOR_DEFAULTTONULL), &info));
    EXPECT_EQ(info.dwFlags, 0u);

    MONITORINFO wrongSize{};
    wrongSize.cbSize = sizeof wrongSize - 1;
    EXPECT_FALSE(GetMonitorInfoA(primary, &wrongSize));
    EXPECT_FALSE(GetMonitorInfoA(nullptr, &info));
    EXPECT_FALSE(GetMonitorInfoA(reinterpret_cast<HMONITOR>(static_cast<UINT_PTR>(0x12345)), &info));
    EXPECT_FALSE(GetMonitorInfoA(primary, nullptr));
}

TEST_F(PlacementTest, SetWindowPosMovesAndSizesAsItsFlagsSay) {
    struct Case {
        const char* name;
        int x, y, cx, cy;
        UINT flags;
        RECT expected;
        bool sized;  // WM_SIZE sent
    };
    // The window starts at 0, 0, 648 x 548 outside (a 640 x 480 client area, caption and menu).
    const Case cases[] = {
        {"moved only", 100, 50, 9, 9, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, {100, 50, 748, 578}, false},
        {"sized only", 9, 9, 400, 300, SWP_NOMOVE | SWP_NOZORDER, {0, 0, 400, 300}, true},
        {"both", -20, 700, 500, 400, SWP_NOZORDER, {-20, 700, 480, 1100}, true},
        {"neither", 9, 9, 9, 9, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER, {0, 0, 648, 528}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qv::installBackend(&desk);  // an empty desktop: the class is registered anew
        HWND window = makeWindow();
        const int sizesBefore = record.count(WM_SIZE);
        EXPECT_TRUE(SetWindowPos(window, nullptr, c.x, c.y, c.cx, c.cy, c.flags));
        RECT outer{};
        GetWindowRect(window, &outer);
        expectRect(outer, c.expected);
        EXPECT_EQ(record.count(WM_SIZE) > sizesBefore, c.sized);
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_TRUE(saw("window " + qv::windowName(window) + " placed rect " + std::to_string(c.expected.left) + " " +
                        std::to_string(c.expected.top) + " " + std::to_string(c.expected.right) + " " +
                        std::to_string(c.expected.bottom) + " client " + std::to_string(client.right) + " " +
                        std::to_string(client.bottom)));
    }
}

}  // namespace
}  // namespace qvtest
