// The hooks of a record of the session inside our Win32 layer. The layer is built twice:
// with QV_RECORDING for the headless desktop and the tests (a Recorder hears each hook,
// and the outside calls of test_seam.h fail on request), and without it for a desktop
// for people, where every hook below is empty and compiles to nothing. Internal to
// platform/common; this is the one place that tells the two builds apart.
#pragma once

#include <string_view>

#include "platform/backend.h"
#include "platform/common/test_seam.h"

#if QV_RECORDING
#include "platform/recorder.h"
#endif

namespace qv::detail {

// A program fault our layer caught, on standard error.
void printFault(std::string_view what);

#if QV_RECORDING

// A program fault our layer caught: into the record, else on standard error.
void reportFault(std::string_view what);

// The installed backend's record, when it keeps one; the failures asked for start empty.
void startRecording(Backend* backend);
Recorder* recorder();

// Calls hook(recorder) when a record is kept. The hook is a generic lambda, so that a
// build without records never sees its body.
template <typename Hook>
void record(Hook&& hook) {
    if (Recorder* r = recorder()) hook(*r);
}

// A failure a test asked for takes effect here, once; detail() says what failed.
bool failureTaken(OutsideCall call);
template <typename Detail>
bool injectedFailure(OutsideCall call, Detail&& detail) {
    if (!failureTaken(call)) return false;
    record([&](auto& r) { r.outsideCallFailed(OUTSIDE_CALL_NAMES[static_cast<std::size_t>(call)], detail()); });
    return true;
}

#else

inline void reportFault(std::string_view what) { printFault(what); }
inline void startRecording(Backend*) {}
template <typename Hook>
void record(Hook&&) {}
template <typename Detail>
bool injectedFailure(OutsideCall, Detail&&) {
    return false;
}

#endif

}  // namespace qv::detail
