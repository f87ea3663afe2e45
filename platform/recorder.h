// A record of the session: what a transcript needs beyond what a desktop shows. Only the
// headless desktop keeps one; the layer it links (quorvalen_platform_common_recorded) calls
// these at the moments they happen, and also makes the outside calls of
// platform/common/test_seam.h fail on request. The layer a desktop for people links has
// neither the calls nor the failures.
//
// A backend that is also a Recorder is recognised as one when it is installed
// (qv::installBackend).
#pragma once

#include <string>
#include <string_view>

#include "platform/backend.h"

namespace qv {

class Recorder {
public:
    virtual ~Recorder() = default;

    // A paint as the program does it: BeginPaint's update rectangle (empty when nothing
    // was invalid) and whether it is erased, then each TextOutA with the program's bytes.
    virtual void paintBegun(HWND window, const RECT& area, bool erased) = 0;
    virtual void textDrawn(HWND window, int x, int y, std::string_view bytes) = 0;
    virtual void imageDrawn(HWND window, const DrawnImage& image) = 0;

    virtual void messageBoxAnswered(const ModalReply& reply, int result) = 0;
    virtual void openDialogAnswered(const FileChoice& choice, const FileDialogOutcome& outcome) = 0;
    virtual void saveDialogAnswered(const FileChoice& choice, const FileDialogOutcome& outcome) = 0;
    virtual void clipboardOpened(HWND owner) = 0;
    virtual void clipboardEmptied() = 0;
    virtual void clipboardClosed() = 0;
    // The Open dialog left the process in another folder.
    virtual void directoryChanged(const std::string& folder) = 0;
    // An outside call that a test made fail (platform/common/test_seam.h).
    virtual void outsideCallFailed(std::string_view call, std::string_view detail) = 0;
    // A program fault our layer caught (a block freed twice, a paint that validated
    // nothing ...). Never fatal; without a record it goes to standard error.
    virtual void noticeFault(std::string_view what) = 0;
    // Something worth a line in a record of the session.
    virtual void note(std::string_view what) = 0;
    // Alt and a character that no accelerator took: the menu bar item with that mnemonic
    // opens (barIndex counts the bar's items from 0).
    virtual void menuOpenedByKey(HWND window, const rc::MenuItem& item, int barIndex) = 0;
};

}  // namespace qv
