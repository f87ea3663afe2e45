// The test seam of our Win32 layer: outside calls that a test makes fail, each on its next
// use, so that the program's failure paths can be seen. The functions exist only in the
// recorded layer (recording.h) that tests and the scripted headless desktop link; the layer
// a desktop for people links has the names of the calls and nothing else.
#pragma once

#include <cstddef>

namespace qv {

enum class OutsideCall { GlobalAlloc, GlobalLock, OpenClipboard, SetClipboardData, GetOpenFileNameA, Count };

inline constexpr const char* OUTSIDE_CALL_NAMES[] = {"GlobalAlloc", "GlobalLock", "OpenClipboard",
                                                     "SetClipboardData", "GetOpenFileNameA"};
static_assert(std::size(OUTSIDE_CALL_NAMES) == static_cast<std::size_t>(OutsideCall::Count));

// The next call of that function fails (calls add up).
void failNextCall(OutsideCall call);
// Failures asked for and not yet taken effect.
int pendingFailures(OutsideCall call);

}  // namespace qv
