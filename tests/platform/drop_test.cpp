// Files dropped on a window: only a window that accepts files gets WM_DROPFILES, and the
// drop handle answers DragQueryFileA's three questions with every copy bounded.
#include <cstring>

#include "platform/common/state.h"
#include "tests/platform/desktop_fixture.h"

namespace qvtest {
namespace {

using DropTest = DesktopTest;

// Returns the wParam of the first WM_DROPFILES in the record, which is the drop handle, or null
// when none was recorded; a second drop in the same record would not be found.
HDROP dropOf(const Recorder& r) {
    for (const Received& m : r.messages)
        if (m.message == WM_DROPFILES) return reinterpret_cast<HDROP>(m.wParam);
    return nullptr;
}

TEST_F(DropTest, OnlyAWindowThatAcceptsFilesReceivesTheDrop) {
    HWND hwnd = makeWindow();
    // Before DragAcceptFiles the drop is refused outright, so nothing is posted to the window.
    EXPECT_EQ(qv::dropFiles(hwnd, {"/d/a.dat"}), qv::InputResult::NotAcceptingFiles);
    EXPECT_FALSE(qv::acceptsDroppedFiles(hwnd));
    DragAcceptFiles(hwnd, TRUE);
    EXPECT_TRUE(qv::acceptsDroppedFiles(hwnd));
    EXPECT_EQ(qv::dropFiles(hwnd, {"/d/a.dat"}), qv::InputResult::Delivered);
    // Delivery is posted, so WM_DROPFILES is recorded only once the queue is pumped.
    qv::pumpPendingMessages();
    EXPECT_EQ(record.count(WM_DROPFILES), 1);
    // Finishing the handle is what brings the unfinished count to zero at the end.
    DragFinish(dropOf(record));
    DragAcceptFiles(hwnd, FALSE);
    EXPECT_EQ(qv::dropFiles(hwnd, {"/d/a.dat"}), qv::InputResult::NotAcceptingFiles);
    EXPECT_EQ(qv::unfinishedDrops(), 0);
}

TEST_F(DropTest, QueriesGiveTheCountTheLengthsAndBoundedCopiesInOrder) {
    HWND hwnd = makeWindow();
    DragAcceptFiles(hwnd, TRUE);
    ASSERT_EQ(qv::dropFiles(hwnd, {"/data/oak.dat", "/b.csv"}), qv::InputResult::Delivered);
    qv::pumpPendingMessages();
    HDROP drop = dropOf(record);
    ASSERT_NE(drop, nullptr);
    // The index 0xFFFFFFFF asks for the number of files, not for a name.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
    struct Case {
        UINT file;
        UINT capacity;  // 0 with a null buffer: the length alone
        UINT result;
        const char* text;
    };
    // Lengths leave out the terminator: "/data/oak.dat" is 13 characters and needs 14 bytes;
    // capacity 5 copies 4 characters and a terminator and returns 4; capacity 1 leaves only the
    // terminator; index 2 is past both files, returns 0 and writes nothing.
    const Case cases[] = {
        {0, 0, 13, nullptr},          {1, 0, 6, nullptr},      {0, 14, 13, "/data/oak.dat"},
        {1, 7, 6, "/b.csv"},          {0, 5, 4, "/dat"},       {0, 1, 0, ""},
        {2, 14, 0, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "file " << c.file << " capacity " << c.capacity);
        // Prefilled so the out-of-range row can show the buffer was left alone.
        char buffer[16] = "untouched";
        UINT result = DragQueryFileA(drop, c.file, c.text ? buffer : nullptr, c.capacity);
        EXPECT_EQ(result, c.result);
        if (c.text) {
            EXPECT_STREQ(buffer, c.text);
        }
    }
    EXPECT_EQ(qv::unfinishedDrops(), 1);
    DragFinish(drop);
    EXPECT_EQ(qv::unfinishedDrops(), 0);
    // A finished drop is gone: the program's fault is caught, nothing is read.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 0u);
    EXPECT_TRUE(saw("! fault: DragQueryFileA: not a drop handle, or one already finished"));
}

TEST_F(DropTest, ADisabledWindowTakesNoDrop) {
    HWND hwnd = makeWindow();
    DragAcceptFiles(hwnd, TRUE);
    // A window that accepts files but is disabled reports no acceptance, and the drop is refused
    // with its own result.
    qv::detail::disable(hwnd);
    EXPECT_FALSE(qv::acceptsDroppedFiles(hwnd));
    EXPECT_EQ(qv::dropFiles(hwnd, {"/d/a.dat"}), qv::InputResult::WindowDisabled);
    qv::detail::enable(hwnd);
}

}  // namespace
}  // namespace qvtest
