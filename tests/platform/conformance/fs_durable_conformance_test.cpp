// Write-through moves and writes, the parent process and the free space: the same answers from
// the POSIX calls here and the Win32 calls there.
#include <chrono>
#include <string>

#include "platform/disk_space.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/fs_durable.h"
#include "platform/parent_process.h"
#include "tests/platform/conformance/conformance.h"

namespace {

namespace fs = plat::fs;
using FsDurableConformance = conformance::Conformance;

std::string ReadOrNone(const std::string& path) {
    std::string bytes;
    return fs::ReadAll(path, &bytes) == 0 ? bytes : std::string("(none)");
}

// What a name holds: a folder, a file's bytes, or nothing.
std::string State(const std::string& path) {
    return fs::Exists(path, true) ? std::string("(folder)") : ReadOrNone(path);
}

// The replace with a backup: done whole, or (a missing file, a folder, a held file) not at all.
// Each row checks its own three names: the replaced one, the replacement and the backup.
TEST_F(FsDurableConformance, ReplaceWriteThroughIsWholeOrNothing) {
    const std::string target = File("core.dll");
    const std::string fresh = File("new.dll");
    const std::string kept = File("kept.dll");
    const struct Row {
        const char* name;
        std::string replaced;
        std::string replacement;
        std::string backup;
        bool hold;
        plat::DWORD error;
    } rows[] = {
        {"replaced", target, fresh, kept, false, 0},
        {"no replacement", target, File("none.dll"), kept, false, plat::kErrorFileNotFound},
        {"no replaced file", File("none.dll"), fresh, kept, false, plat::kErrorFileNotFound},
        {"a folder replaced", File("folder"), fresh, kept, false, plat::kErrorAccessDenied},
        {"the replaced file held", target, fresh, kept, true, plat::kErrorSharingViolation},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::DeleteFile(kept);
        ASSERT_EQ(0u, fs::WriteAll(target, "old"));
        ASSERT_EQ(0u, fs::WriteAll(fresh, "new"));
        fs::CreateDirs(File("folder"));
        ASSERT_EQ(0u, fs::WriteAll(File("folder/inside.txt"), "inside"));
        const std::string replacedBefore = State(row.replaced);
        const std::string replacementBefore = State(row.replacement);
        fs::File held;
        if (row.hold) {
            ASSERT_EQ(0u, fs::OpenShared(target, fs::OpenMode::kRead, true, &held));
        }
        const plat::DWORD e = fs::ReplaceWriteThrough(row.replaced, row.replacement, row.backup);
        held.Close();
        if (row.error == plat::kErrorSharingViolation) {
            // Windows answers a rename of a held file with 32 or, for some holds, 5.
            EXPECT_TRUE(e == plat::kErrorSharingViolation || e == plat::kErrorAccessDenied) << e;
        } else {
            EXPECT_EQ(row.error, e);
        }
        if (row.error == 0) {
            EXPECT_EQ(replacementBefore, State(row.replaced));
            EXPECT_EQ("(none)", State(row.replacement));
            EXPECT_EQ(replacedBefore, State(row.backup));
        } else {
            EXPECT_EQ(replacedBefore, State(row.replaced));
            EXPECT_EQ(replacementBefore, State(row.replacement));
            EXPECT_EQ("(none)", State(row.backup));
        }
        EXPECT_EQ("inside", ReadOrNone(File("folder/inside.txt")));
    }
}

TEST_F(FsDurableConformance, MovesAndWritesReachTheirNames) {
    const std::string from = File("a.bin");
    const std::string to = File("b.bin");
    ASSERT_EQ(0u, fs::WriteAllFlushed(from, "first"));
    EXPECT_EQ("first", ReadOrNone(from));
    ASSERT_EQ(0u, fs::WriteAllFlushed(from, "second"));
    EXPECT_EQ("second", ReadOrNone(from));
    EXPECT_EQ(0u, fs::FlushFile(from));
    ASSERT_EQ(0u, fs::WriteAll(to, "old"));
    EXPECT_EQ(0u, fs::MoveWriteThrough(from, to));
    EXPECT_EQ("second", ReadOrNone(to));
    EXPECT_FALSE(fs::Exists(from, false));
    EXPECT_EQ(plat::kErrorFileNotFound, fs::MoveWriteThrough(from, to));
    EXPECT_EQ(plat::kErrorFileNotFound, fs::FlushFile(from));
    EXPECT_EQ(plat::kErrorPathNotFound, fs::WriteAllFlushed(File("none/x.bin"), "x"));
    fs::CreateDirs(File("folder"));
    EXPECT_EQ(plat::kErrorAccessDenied, fs::WriteAllFlushed(File("folder"), "x"));
}

TEST_F(FsDurableConformance, FreeSpaceAndItsTestCap) {
    uint64_t free = 0;
    ASSERT_EQ(0u, fs::FreeSpace(File(""), &free));
    EXPECT_GT(free, 0u);
    fs::SetFreeSpaceCapForTest(uint64_t{10});
    EXPECT_EQ(0u, fs::FreeSpace(File(""), &free));
    EXPECT_EQ(10u, free);
    fs::SetFreeSpaceCapForTest(std::nullopt);
    EXPECT_NE(0u, fs::FreeSpace(File("none/none"), &free));
}

// The test program's parent (the test runner) is open and still running, and runs another
// program than this one.
TEST_F(FsDurableConformance, TheParentProcessIsOpenUntilItEnds) {
    const plat::ParentProcess parent;
#ifdef _WIN32
    // Wine starts a program from its Unix side: it may have no Windows parent (the mover's
    // tests start one program from another).
    if (!parent.IsOpen())
        GTEST_SKIP() << "no Windows parent";
#endif
    ASSERT_TRUE(parent.IsOpen());
    EXPECT_NE(0, parent.Id());
    EXPECT_FALSE(parent.WaitForEnd(std::chrono::milliseconds(50)));
    EXPECT_FALSE(parent.Runs(fs::ExePath()));
}

}  // namespace
