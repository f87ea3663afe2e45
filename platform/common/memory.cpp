// Movable global memory and the clipboard that takes ownership of it, as Win32 has them:
// GlobalAlloc does not clear a block unless asked, a handle is not a pointer, and once
// SetClipboardData has taken a block the clipboard frees it, never the program.
#include <cstdio>
#include <cstring>

#include "platform/common/desktop.h"
#include "platform/common/recording.h"
#include "platform/common/state.h"

namespace qv::detail {
namespace {

constexpr std::uintptr_t HGLOBAL_BASE = 0x60000;
constexpr std::uintptr_t HGLOBAL_STEP = 16;
// New blocks hold this byte everywhere, so a text written without its terminator shows up.
constexpr unsigned char GARBAGE_BYTE = 0xCD;
constexpr SIZE_T LARGEST_BLOCK = SIZE_T{1} << 30;

void freeBlock(Block& b) {
    b.live = false;
    b.ownedByClipboard = false;
    std::vector<unsigned char>().swap(b.bytes);
}

void dropClipboardText() {
    Clipboard& clip = state().clipboard;
    if (Block* b = findBlock(clip.text)) freeBlock(*b);
    clip.text = nullptr;
}

// CF_TEXT ends at its first NUL; a block without one is a program fault, shown whole.
std::string_view textOfBlock(const Block& b) {
    std::string_view bytes(reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size());
    std::size_t end = bytes.find('\0');
    if (end == std::string_view::npos) {
        reportFault("SetClipboardData: the CF_TEXT block has no terminator");
        return bytes;
    }
    return bytes.substr(0, end);
}

std::string handleText(HGLOBAL h) {
    char text[32];
    std::snprintf(text, sizeof text, "block 0x%lX", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(h)));
    return text;
}

}  // namespace

HGLOBAL toHglobal(std::size_t index) {
    return reinterpret_cast<HGLOBAL>(HGLOBAL_BASE + index * HGLOBAL_STEP);
}

Block* findBlock(HGLOBAL handle) {
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    auto& blocks = state().blocks;
    if (value >= HGLOBAL_BASE && (value - HGLOBAL_BASE) % HGLOBAL_STEP == 0) {
        std::size_t index = (value - HGLOBAL_BASE) / HGLOBAL_STEP;
        if (index < blocks.size() && blocks[index].live && (blocks[index].flags & GMEM_MOVEABLE))
            return &blocks[index];
    }
    // A fixed block's handle is its address.
    for (Block& b : blocks)
        if (b.live && !(b.flags & GMEM_MOVEABLE) && !b.bytes.empty() && b.bytes.data() == handle) return &b;
    return nullptr;
}

}  // namespace qv::detail

using namespace qv::detail;

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    if (injectedFailure(qv::OutsideCall::GlobalAlloc, [&] { return std::to_string(dwBytes) + " bytes"; })) return nullptr;
    if (dwBytes > LARGEST_BLOCK) return nullptr;
    if (!(uFlags & GMEM_MOVEABLE) && dwBytes == 0) return nullptr;
    auto& blocks = state().blocks;
    Block b;
    b.live = true;
    b.flags = uFlags;
    b.bytes.assign(dwBytes, (uFlags & GMEM_ZEROINIT) ? 0 : GARBAGE_BYTE);
    blocks.push_back(std::move(b));
    if (!(uFlags & GMEM_MOVEABLE)) return blocks.back().bytes.data();
    return toHglobal(blocks.size() - 1);
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    if (injectedFailure(qv::OutsideCall::GlobalLock, [&] { return handleText(hMem); })) return nullptr;
    Block* b = findBlock(hMem);
    if (b == nullptr || b->bytes.empty()) return nullptr;  // unknown, freed or zero-sized
    ++b->lockCount;
    return b->bytes.data();
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    Block* b = findBlock(hMem);
    if (b == nullptr || b->lockCount == 0) return FALSE;  // ERROR_NOT_LOCKED
    --b->lockCount;
    return b->lockCount > 0 ? TRUE : FALSE;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    Block* b = findBlock(hMem);
    if (b == nullptr) {
        reportFault("GlobalFree of a block that is unknown or already freed");
        return hMem;
    }
    if (b->ownedByClipboard) {
        reportFault("GlobalFree of the block the clipboard owns (refused)");
        return hMem;
    }
    freeBlock(*b);
    return nullptr;
}

BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
    if (injectedFailure(qv::OutsideCall::OpenClipboard, [] { return "another window holds the clipboard open"; })) return FALSE;
    Clipboard& clip = state().clipboard;
    if (clip.open && clip.openedBy != hWndNewOwner) return FALSE;
    clip.open = true;
    clip.openedBy = hWndNewOwner;
    record([&](auto& r) { r.clipboardOpened(hWndNewOwner); });
    return TRUE;
}

BOOL WINAPI EmptyClipboard() {
    Clipboard& clip = state().clipboard;
    if (!clip.open) return FALSE;  // ERROR_CLIPBOARD_NOT_OPEN
    dropClipboardText();
    clip.owner = clip.openedBy;
    record([](auto& r) { r.clipboardEmptied(); });
    return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
    Clipboard& clip = state().clipboard;
    if (!clip.open) {
        reportFault("SetClipboardData without OpenClipboard");
        return nullptr;
    }
    if (injectedFailure(qv::OutsideCall::SetClipboardData, [] { return "the clipboard did not take the block"; })) return nullptr;
    Block* b = findBlock(hMem);
    if (uFormat != CF_TEXT || b == nullptr || !(b->flags & GMEM_MOVEABLE)) {
        reportFault("SetClipboardData needs CF_TEXT and a live GMEM_MOVEABLE block");
        return nullptr;
    }
    // The desktop's clipboard may refuse the text (another program holds the selection):
    // then the call fails and the block stays the program's to free.
    if (!qv::backend().clipboardTextSet(textOfBlock(*b))) return nullptr;
    if (clip.text != hMem) dropClipboardText();
    b->ownedByClipboard = true;
    clip.text = hMem;
    return hMem;
}

BOOL WINAPI CloseClipboard() {
    Clipboard& clip = state().clipboard;
    if (!clip.open) return FALSE;
    clip.open = false;
    clip.openedBy = nullptr;
    record([](auto& r) { r.clipboardClosed(); });
    return TRUE;
}

BOOL WINAPI MessageBeep(UINT uType) {
    qv::backend().beep(uType);
    return TRUE;
}

namespace qv {

BlockCount unfreedBlocks() {
    BlockCount count{0, 0};
    for (const detail::Block& b : detail::state().blocks) {
        if (b.live && !b.ownedByClipboard) {
            ++count.blocks;
            count.bytes += b.bytes.size();
        }
    }
    return count;
}

}  // namespace qv
