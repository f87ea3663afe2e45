// Files replaced whole: what is written, what is refused, and what a full disk, a failing
// flush or a kill at a chosen call leaves behind (the old files, and nothing else).
#include "files/safe_write.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Listing = std::map<std::string, std::string>;  // every name in a folder, with its contents

// Each test gets its own folder under the test framework's temp directory, named by process id and
// test name, so runs and earlier leftovers do not meet. The fault variable is cleared before and
// after each test, so a planned fault cannot reach another test. On failure, the folder is kept to
// be looked at.
class SafeWrite : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(::testing::TempDir()) / ("qv-safe-write-" + std::to_string(getpid())) / info->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        unsetenv("QUORVALEN_FAULT");
    }
    void TearDown() override {
        unsetenv("QUORVALEN_FAULT");
        if (!HasFailure()) fs::remove_all(dir);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    // Written in binary, so the contents compare exactly, with no newline translation.
    void put(const std::string& name, const std::string& text) const { std::ofstream(dir / name, std::ios::binary) << text; }

    // Maps each entry to its contents. Names that are not regular files get a marker instead of
    // being opened, so they still show in comparisons.
    Listing listing() const {
        Listing files;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (!entry.is_regular_file()) {  // a FIFO would hold the reader
                files[entry.path().filename().string()] = "(not a regular file)";
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            files[entry.path().filename().string()] = text.str();
        }
        return files;
    }

    fs::path dir;
};

// The old text is longer than the new, so any leftover tail would show. Writing through the
// symlink must change its target, keep the link as a link, and keep the target's 0640 mode.
TEST_F(SafeWrite, ReplacesWholeAndKeepsPermissionsAndLinks) {
    put("a.dat", "an old and longer text\n");
    chmod(path("a.dat").c_str(), 0640);
    ASSERT_TRUE(writeFileWhole(path("a.dat"), "new\n"));
    ASSERT_TRUE(writeFileWhole(path("b.dat"), "fresh\n", WriteMode::createOnly));
    fs::create_symlink("a.dat", dir / "link.dat");
    ASSERT_TRUE(writeFileWhole(path("link.dat"), "through the link\n"));
    EXPECT_EQ(listing(), (Listing{{"a.dat", "through the link\n"}, {"b.dat", "fresh\n"}, {"link.dat", "through the link\n"}}));
    EXPECT_TRUE(fs::is_symlink(dir / "link.dat"));
    struct stat info {};
    ASSERT_EQ(stat(path("a.dat").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// Each refused target is the second of a set whose first file is fine. The whole set must be
// refused before any file is written, with the outcome naming the refused path. For createOnly, a
// dangling symlink counts as existing.
TEST_F(SafeWrite, RefusesWhatIsNoRegularFileBeforeWritingAnything) {
    put("old.dat", "old\n");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_symlink("nowhere", dir / "dangling");
    struct Case {
        std::string path;
        WriteMode mode;
        TargetProblem expected;
    } cases[] = {
        {path("new.dat"), WriteMode::replace, TargetProblem::none},
        {path("old.dat"), WriteMode::replace, TargetProblem::none},
        {path("old.dat"), WriteMode::createOnly, TargetProblem::exists},
        {path("dangling"), WriteMode::createOnly, TargetProblem::exists},
        {path("folder"), WriteMode::replace, TargetProblem::folder},
        {path("fifo"), WriteMode::replace, TargetProblem::notRegularFile},
        {"/dev/null", WriteMode::replace, TargetProblem::notRegularFile},
        {path("none/x.dat"), WriteMode::replace, TargetProblem::noFolder},
    };
    const Listing before = listing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(targetProblem(c.path, c.mode), c.expected);
        // The accepted cases would write, so they only check the classification.
        if (c.expected == TargetProblem::none) continue;
        const FileToWrite files[] = {{path("first.dat"), "first\n"}, {c.path, "x\n"}};
        const WriteOutcome outcome = writeFilesWhole(files, c.mode);
        EXPECT_FALSE(outcome.written);
        EXPECT_EQ(outcome.path, c.path);
        EXPECT_EQ(outcome.problem, c.expected);
        EXPECT_EQ(listing(), before);
    }
    EXPECT_EQ(writeFailureText(writeFileWhole(path("fifo"), "x")), "it is not a regular file (a pipe or a device)");
}

// Three parts of an earlier import, and the three new ones that are to replace them.
const std::vector<std::string> NAMES = {"S-1.dat", "S-2.dat", "S-3.dat"};

// Fills the texts by reference so the caller can compare the written contents. It clears them
// first because the same vector is reused across calls.
std::vector<FileToWrite> newParts(const fs::path& dir, std::vector<std::string>& texts) {
    std::vector<FileToWrite> files;
    texts.clear();
    for (const std::string& name : NAMES) texts.push_back("new " + name + "\n" + std::string(5000, '7'));
    for (std::size_t i = 0; i < NAMES.size(); ++i) files.push_back({(dir / NAMES[i]).string(), texts[i]});
    return files;
}

struct FaultCase {
    const char* fault;  // QUORVALEN_FAULT
    WriteMode mode;
    int error;
    const char* failedName;
};

// Each fault makes the Nth call of one kind fail with an error. The outcome must report no write,
// that errno, and the file whose step failed. The folder, including the unrelated other.txt, must
// match its listing from before.
TEST_F(SafeWrite, AFailureBeforeTheRenamesLeavesEveryOldFileAndNothingElse) {
    const FaultCase cases[] = {
        {"write:1:ENOSPC", WriteMode::replace, ENOSPC, "S-1.dat"},
        {"write:3:ENOSPC", WriteMode::replace, ENOSPC, "S-3.dat"},
        {"write:2:EDQUOT", WriteMode::createOnly, EDQUOT, "S-2.dat"},
        {"fsync:2:EIO", WriteMode::replace, EIO, "S-2.dat"},
        {"link:2:ENOSPC", WriteMode::replace, ENOSPC, "S-2.dat"},
        {"rename:1:EIO", WriteMode::replace, EIO, "S-1.dat"},
        // Without replacing, the parts this run already put in place go again.
        {"link:3:EIO", WriteMode::createOnly, EIO, "S-3.dat"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.fault);
        fs::remove_all(dir);
        fs::create_directories(dir);
        put("other.txt", "not ours\n");
        if (c.mode == WriteMode::replace) {
            for (const std::string& name : NAMES) put(name, "old " + name + "\n");
        }
        const Listing before = listing();
        std::vector<std::string> texts;
        // Set only around the write. The shim rereads the variable on each call and restarts its
        // count when it changes, so every case counts from 1.
        setenv("QUORVALEN_FAULT", c.fault, 1);
        const WriteOutcome outcome = writeFilesWhole(newParts(dir, texts), c.mode);
        unsetenv("QUORVALEN_FAULT");
        EXPECT_FALSE(outcome.written);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(fs::path(outcome.path).filename(), c.failedName);
        EXPECT_EQ(listing(), before);
    }
}

// SIGKILL would end the test runner, so each write runs in a forked child. The parent checks that
// the child died by SIGKILL and that the folder is unchanged.
TEST_F(SafeWrite, AKillWhileWritingLeavesEveryOldFileAndNothingElse) {
    const FaultCase cases[] = {
        {"write:1:kill", WriteMode::replace, 0, ""},
        {"write:3:kill", WriteMode::replace, 0, ""},
        {"fsync:3:kill", WriteMode::replace, 0, ""},
        {"write:2:kill", WriteMode::createOnly, 0, ""},
        {"link:1:kill", WriteMode::replace, 0, ""},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.fault);
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (c.mode == WriteMode::replace) {
            for (const std::string& name : NAMES) put(name, "old " + name + "\n");
        }
        const Listing before = listing();
        std::vector<std::string> texts;
        const std::vector<FileToWrite> files = newParts(dir, texts);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Set in the child only, so the parent's own file calls are never counted.
            setenv("QUORVALEN_FAULT", c.fault, 1);
            writeFilesWhole(files, c.mode);
            // Reached only if the fault never struck. A normal exit then fails the signal check
            // below. _exit skips the child's copy of exit handlers.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        EXPECT_EQ(listing(), before);
    }
}

// First run: in an empty folder, createOnly writes all three parts with their full texts.
TEST_F(SafeWrite, ASetIsWrittenWholeAndNeverOverAFileOfAnotherProgram) {
    std::vector<std::string> texts;
    ASSERT_TRUE(writeFilesWhole(newParts(dir, texts), WriteMode::createOnly));
    Listing expected;
    for (std::size_t i = 0; i < NAMES.size(); ++i) expected[NAMES[i]] = texts[i];
    EXPECT_EQ(listing(), expected);

    // A file that another program creates under the second name after the check stays,
    // and the first part, this run's own, goes again.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The shim creates S-2.dat with its own text just before the second link. The write must then
    // fail with EEXIST and leave that file as it is.
    setenv("QUORVALEN_FAULT", "link:2:occupy", 1);
    const WriteOutcome outcome = writeFilesWhole(newParts(dir, texts), WriteMode::createOnly);
    unsetenv("QUORVALEN_FAULT");
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.error, EEXIST);
    EXPECT_EQ(fs::path(outcome.path).filename(), "S-2.dat");
    // Only the other program's file remains: S-1.dat, already placed by this run, is removed
    // again.
    EXPECT_EQ(listing(), (Listing{{"S-2.dat", "another program's\n"}}));
}

}  // namespace
