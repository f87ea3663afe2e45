// The record of the session and the outside calls a test makes fail: only in the layer
// the headless desktop and the tests link (see recording.h).
#include "platform/common/recording.h"

#include <array>

namespace qv::detail {
namespace {

struct Recording {
    Recorder* recorder = nullptr;
    std::array<int, static_cast<std::size_t>(OutsideCall::Count)> failures{};
};

Recording& recording() {
    static Recording r;
    return r;
}

}  // namespace

void startRecording(Backend* backend) { recording() = Recording{dynamic_cast<Recorder*>(backend), {}}; }

Recorder* recorder() { return recording().recorder; }

void reportFault(std::string_view what) {
    if (Recorder* r = recorder()) r->noticeFault(what);
    else printFault(what);
}

bool failureTaken(OutsideCall call) {
    int& pending = recording().failures[static_cast<std::size_t>(call)];
    if (pending == 0) return false;
    --pending;
    return true;
}

}  // namespace qv::detail

namespace qv {

void failNextCall(OutsideCall call) { ++detail::recording().failures[static_cast<std::size_t>(call)]; }

int pendingFailures(OutsideCall call) { return detail::recording().failures[static_cast<std::size_t>(call)]; }

}  // namespace qv
