// Files dropped on a window: the drop handle a window that accepts files receives with
// WM_DROPFILES, read with DragQueryFileA and freed with DragFinish, as the Windows shell
// hands a drag from a file manager to a program.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/common/desktop.h"
#include "platform/common/recording.h"
#include "platform/common/state.h"

namespace qv::detail {
namespace {

// Drop handles are tagged numbers, like every other handle of the layer: a stale or
// foreign one is recognised and refused instead of read through.
constexpr std::uintptr_t HDROP_BASE = 0x70000;
constexpr std::uintptr_t HDROP_STEP = 0x10;
constexpr UINT COUNT_OF_FILES = 0xFFFFFFFFu;

HDROP toHdrop(std::size_t index) { return reinterpret_cast<HDROP>(HDROP_BASE + (index + 1) * HDROP_STEP); }

Drop* findDrop(HDROP handle) {
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value < HDROP_BASE + HDROP_STEP || (value - HDROP_BASE) % HDROP_STEP != 0) return nullptr;
    std::size_t index = (value - HDROP_BASE) / HDROP_STEP - 1;
    auto& drops = state().drops;
    return index < drops.size() && drops[index].live ? &drops[index] : nullptr;
}

}  // namespace
}  // namespace qv::detail

namespace qv {

using namespace detail;

bool acceptsDroppedFiles(HWND window) {
    Window* w = findWindow(window);
    return w != nullptr && w->acceptsFiles && enabled(*w);
}

InputResult dropFiles(HWND window, const std::vector<std::string>& paths) {
    Window* w = findWindow(window);
    if (w == nullptr) return InputResult::NoWindow;
    if (!enabled(*w)) return InputResult::WindowDisabled;
    if (!w->acceptsFiles) return InputResult::NotAcceptingFiles;
    auto& drops = state().drops;
    drops.push_back(Drop{true, paths});
    postMessage(window, WM_DROPFILES, reinterpret_cast<WPARAM>(toHdrop(drops.size() - 1)), 0);
    return InputResult::Delivered;
}

int unfinishedDrops() {
    const auto& drops = state().drops;
    return static_cast<int>(std::count_if(drops.begin(), drops.end(), [](const Drop& d) { return d.live; }));
}

}  // namespace qv

void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept) {
    if (qv::detail::Window* w = qv::detail::findWindow(hWnd)) w->acceptsFiles = fAccept != FALSE;
}

UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
    qv::detail::Drop* drop = qv::detail::findDrop(hDrop);
    if (drop == nullptr) {
        qv::detail::reportFault("DragQueryFileA: not a drop handle, or one already finished");
        return 0;
    }
    if (iFile == qv::detail::COUNT_OF_FILES) return static_cast<UINT>(drop->paths.size());
    if (iFile >= drop->paths.size()) return 0;
    const std::string& path = drop->paths[iFile];
    if (lpszFile == nullptr) return static_cast<UINT>(path.size());
    if (cch == 0) return 0;
    std::size_t copied = std::min<std::size_t>(path.size(), cch - 1);
    std::memcpy(lpszFile, path.data(), copied);
    lpszFile[copied] = '\0';
    return static_cast<UINT>(copied);
}

void WINAPI DragFinish(HDROP hDrop) {
    qv::detail::Drop* drop = qv::detail::findDrop(hDrop);
    if (drop == nullptr) {
        qv::detail::reportFault("DragFinish: not a drop handle, or one already finished");
        return;
    }
    drop->live = false;
    drop->paths.clear();
}
