// The display monitors as Win32 names them: MonitorFromRect finds the monitor a rectangle
// lies on, GetMonitorInfoA gives its rectangle and work area. The desktop says which
// monitors there are (Backend::monitors); the rules of choosing are Windows' own.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/common/state.h"

namespace {

// Monitor handles are tagged numbers like every other handle of the layer: the index in
// the desktop's list, counted from 1.
constexpr std::uintptr_t HMONITOR_BASE = 0x80000;
constexpr std::uintptr_t HANDLE_STEP = 16;

HMONITOR toHmonitor(std::size_t index) {
    return reinterpret_cast<HMONITOR>(HMONITOR_BASE + (index + 1) * HANDLE_STEP);
}

// The index of the handle's monitor, or the list's size for a handle that is none of them.
std::size_t indexOf(HMONITOR monitor, std::size_t count) {
    auto value = reinterpret_cast<std::uintptr_t>(monitor);
    if (value < HMONITOR_BASE + HANDLE_STEP || (value - HMONITOR_BASE) % HANDLE_STEP != 0) return count;
    std::uintptr_t number = (value - HMONITOR_BASE) / HANDLE_STEP;
    return number <= count ? number - 1 : count;
}

// Areas and distances in 64 bits: a rectangle read from a file may span the whole 32-bit range.
int64_t overlapArea(const RECT& a, const RECT& b) {
    int64_t width = int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left);
    int64_t height = int64_t{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// How far apart two rectangles lie along one axis: 0 where their spans overlap.
int64_t gap(LONG lowA, LONG highA, LONG lowB, LONG highB) {
    return std::max<int64_t>({0, int64_t{lowB} - highA, int64_t{lowA} - highB});
}

// The squared distance between the nearest points of two rectangles.
int64_t distanceSquared(const RECT& a, const RECT& b) {
    int64_t dx = gap(a.left, a.right, b.left, b.right);
    int64_t dy = gap(a.top, a.bottom, b.top, b.bottom);
    return dx * dx + dy * dy;
}

// The primary monitor wherever the desktop lists it; the first when none says so.
std::size_t primaryOf(const std::vector<qv::MonitorFacts>& monitors) {
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].primary) return i;
    return 0;
}

// The monitor best scored, the first listed of equals.
template <typename Score>
std::size_t best(const std::vector<qv::MonitorFacts>& monitors, Score score) {
    std::size_t chosen = 0;
    for (std::size_t i = 1; i < monitors.size(); ++i)
        if (score(monitors[i]) > score(monitors[chosen])) chosen = i;
    return chosen;
}

}  // namespace

HMONITOR WINAPI MonitorFromRect(const RECT* lprc, DWORD dwFlags) {
    const std::vector<qv::MonitorFacts> monitors = qv::backend().monitors();
    if (lprc == nullptr || monitors.empty()) return nullptr;
    auto overlap = [&](const qv::MonitorFacts& m) { return overlapArea(m.monitor, *lprc); };
    std::size_t largest = best(monitors, overlap);
    if (overlap(monitors[largest]) > 0) return toHmonitor(largest);
    switch (dwFlags) {
    case MONITOR_DEFAULTTOPRIMARY: return toHmonitor(primaryOf(monitors));
    case MONITOR_DEFAULTTONEAREST:
        return toHmonitor(best(monitors, [&](const qv::MonitorFacts& m) { return -distanceSquared(m.monitor, *lprc); }));
    default: return nullptr;
    }
}

BOOL WINAPI GetMonitorInfoA(HMONITOR hMonitor, LPMONITORINFO lpmi) {
    if (lpmi == nullptr || lpmi->cbSize != sizeof(MONITORINFO)) return FALSE;
    const std::vector<qv::MonitorFacts> monitors = qv::backend().monitors();
    std::size_t index = indexOf(hMonitor, monitors.size());
    if (index == monitors.size()) return FALSE;
    lpmi->rcMonitor = monitors[index].monitor;
    lpmi->rcWork = monitors[index].work;
    lpmi->dwFlags = monitors[index].primary ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
