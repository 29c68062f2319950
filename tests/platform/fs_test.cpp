/*
 * Exercises the plat::fs file layer on Linux as code written for Windows expects it. Either slash
 * separates path parts, and results carry Windows error numbers. Narrow names are ANSI code-page
 * text stored on disk as UTF-8. Moves and replacements keep the replaced file's permissions. Each
 * FsTest gets a fresh temporary folder and restores the global config afterwards, since some tests
 * change the executable-path override or the code page. A file opened through OpenShared with its
 * third argument true blocks deletes, moves and overwrites until it is closed.
 */
#include "platform/fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace {

namespace fs = plat::fs;

// Converts UTF-8 test paths to the wide form the wide overloads take.
std::wstring W(const std::string& utf8) {
    return plat::Utf8ToWide(utf8);
}

// Lists dir, marks folders with a trailing slash and sorts, so comparisons do not depend on
// listing order. A failed List is reported as a test failure, but whatever List put into entries
// is still returned.
std::vector<std::wstring> Names(const std::string& dir) {
    std::vector<fs::DirEntry> entries;
    EXPECT_EQ(fs::List(dir, &entries), 0u);
    std::vector<std::wstring> names;
    for (const auto& e : entries)
        names.push_back(e.name + (e.isDir ? L"/" : L""));
    std::sort(names.begin(), names.end());
    return names;
}

class FsTest : public ::testing::Test {
protected:
    // Restores the config saved at construction; tests that change the config start from a copy of
    // m_saved.
    void TearDown() override { plat::SetConfig(m_saved); }

    // A fresh temporary folder for each test. str() is joined directly to names, so it carries its
    // trailing separator.
    testsupport::TempDir m_dir;
    plat::PlatformConfig m_saved = plat::Config();
};

TEST_F(FsTest, ProgramFolderKeepsItsTrailingSeparator) {
    plat::PlatformConfig c = m_saved;
    // The override is written with a backslash. ExePath reports it with a forward slash, and
    // ExeDir ends with one.
    c.exePathOverride = m_dir.file("app") + "\\brimla.exe";
    plat::SetConfig(c);
    EXPECT_EQ(fs::ExePath(), W(m_dir.file("app") + "/brimla.exe"));
    EXPECT_EQ(fs::ExeDir(), W(m_dir.file("app") + "/"));

    // With the override cleared, the real executable path must exist and start with ExeDir.
    c.exePathOverride.clear();
    plat::SetConfig(c);
    const std::wstring real = fs::ExePath();
    ASSERT_FALSE(real.empty());
    EXPECT_TRUE(fs::Exists(real, false));
    EXPECT_EQ(fs::ExeDir().back(), L'/');
    EXPECT_EQ(real.rfind(fs::ExeDir(), 0), 0u);
}

// The folder of a path, as the file calls and the update take it: either separator, the ones
// at the end left out, "." for a bare name, the root for a name in the root.
TEST(FsPaths, ParentOfAPath) {
    // Each case is checked through both the wide and the UTF-8 overload. Trailing separators are
    // dropped before the parent is taken, so dir/sub// gives dir.
    const struct {
        std::wstring path;
        std::wstring parent;
    } cases[] = {
        {L"C:\\Program Files\\Brimla\\autoTemp\\bin\\core.dll",
         L"C:\\Program Files\\Brimla\\autoTemp\\bin"},
        {L"/opt/app/autoTemp/lang/cn.dat", L"/opt/app/autoTemp/lang"},
        {L"dir/sub\\file", L"dir/sub"},
        {L"dir/sub//", L"dir"},
        {L"file", L"."},
        {L"", L"."},
        {L"/file", L"/"},
        {L"\\file", L"\\"},
        {L"/", L"/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::WideToUtf8(c.path));
        EXPECT_EQ(fs::ParentOf(c.path), c.parent);
        EXPECT_EQ(fs::ParentOf(plat::WideToUtf8(c.path)), plat::WideToUtf8(c.parent));
    }
}

TEST_F(FsTest, BackslashesSeparateAndKindsAreChecked) {
    const std::wstring base = W(m_dir.str());
    EXPECT_EQ(fs::CreateDirs(base + L"a\\b\\c"), 0u);
    EXPECT_EQ(fs::CreateDirs(base + L"a/b/c/"), 0u);  // already there
    // The second argument of Exists asks for a folder: true matches only folders, false only
    // files.
    EXPECT_TRUE(fs::Exists(base + L"a\\b\\c", true));
    EXPECT_FALSE(fs::Exists(base + L"a\\b\\c", false));
    EXPECT_EQ(fs::WriteAll(base + L"a\\b\\file.txt", "x"), 0u);
    EXPECT_TRUE(fs::Exists(base + L"a/b/file.txt", false));
    EXPECT_FALSE(fs::Exists(base + L"a/b/file.txt", true));
    EXPECT_FALSE(fs::Exists(base + L"a/missing", false));
    // A path through an existing file fails with path-not-found, and creating a folder over a file
    // reports already-exists.
    EXPECT_EQ(fs::CreateDirs(base + L"a\\b\\file.txt\\d"), plat::kErrorPathNotFound);
    EXPECT_EQ(fs::CreateDirs(base + L"a/b/file.txt"), plat::kErrorAlreadyExists);
}

// A missing last component gives file-not-found, and a missing folder before it gives
// path-not-found. Deleting a folder as a file is access-denied.
TEST_F(FsTest, ErrorNumbersAreTheWindowsOnes) {
    const std::string base = m_dir.str();
    EXPECT_EQ(fs::CreateDir(base + "d"), 0u);
    EXPECT_EQ(fs::CreateDir(base + "d"), plat::kErrorAlreadyExists);
    EXPECT_EQ(fs::CreateDir(base + "missing\\d"), plat::kErrorPathNotFound);
    EXPECT_EQ(fs::DeleteFile(base + "nothing.txt"), plat::kErrorFileNotFound);
    EXPECT_EQ(fs::DeleteFile(base + "missing\\nothing.txt"), plat::kErrorPathNotFound);
    EXPECT_EQ(fs::DeleteFile(base + "d"), plat::kErrorAccessDenied);
    std::string data;
    EXPECT_EQ(fs::ReadAll(base + "nothing.txt", &data), plat::kErrorFileNotFound);
    EXPECT_EQ(fs::WriteAll(base + "missing\\f.txt", "x"), plat::kErrorPathNotFound);
    EXPECT_EQ(fs::MoveReplace(base + "nothing.txt", base + "to.txt"), plat::kErrorFileNotFound);
    EXPECT_EQ(fs::DeleteTree(base + "nothing"), plat::kErrorFileNotFound);
    std::vector<fs::DirEntry> entries;
    EXPECT_EQ(fs::List(base + "missing", &entries), plat::kErrorFileNotFound);
}

TEST_F(FsTest, WriteAllReplacesWholeFilesWithoutLeftovers) {
    const std::string file = m_dir.file("data.bin");
    // Holds a nul, a 0xFF byte and CRLF, so WriteAll must be binary with no newline translation.
    const std::string bytes("a\0b\xFF\r\n", 6);
    ASSERT_EQ(fs::WriteAll(file, bytes), 0u);
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    // Writing 3 bytes over 6 must leave exactly new, with no tail of the old content.
    ASSERT_EQ(fs::WriteAll(file, "new"), 0u);
    std::string read;
    ASSERT_EQ(fs::ReadAll(file, &read), 0u);
    EXPECT_EQ(read, "new");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the file keeps its mode
    // Only data.bin remains in the folder, so rewriting leaves no other file behind.
    EXPECT_EQ(Names(m_dir.str()), std::vector<std::wstring>{L"data.bin"});
    ASSERT_EQ(fs::WriteAll(file, bytes), 0u);
    ASSERT_EQ(fs::ReadAll(file, &read), 0u);
    EXPECT_EQ(read, bytes);
}

TEST_F(FsTest, ListGivesNamesAndKinds) {
    const std::string base = m_dir.str();
    ASSERT_EQ(fs::CreateDir(base + "sub"), 0u);
    ASSERT_EQ(fs::WriteAll(base + "a.log", ""), 0u);
    ASSERT_EQ(fs::WriteAll(base + ".hidden", ""), 0u);
    // A symlink to a folder is listed as a folder, as link/ in the expected list shows.
    ASSERT_EQ(symlink((base + "sub").c_str(), (base + "link").c_str()), 0);
    // A narrow name is text in the ANSI code page (GBK): stored as UTF-8 on disk.
    plat::PlatformConfig c = m_saved;
    c.ansiCp = 936;
    plat::SetConfig(c);
    ASSERT_EQ(fs::WriteAll(base + "\xD6\xD0.txt", "x"), 0u);
    // Looks the file up by its native on-disk name, so the narrow name must have been converted
    // rather than written byte for byte.
    EXPECT_TRUE(fs::Exists(fs::Path::FromNative(base + "\xE4\xB8\xAD.txt"), false));
    // Dot files are listed; the order comes from the sort in Names.
    const std::vector<std::wstring> expected = {L".hidden", L"a.log", L"link/", L"sub/", L"中.txt"};
    EXPECT_EQ(Names(base), expected);
}

TEST_F(FsTest, MoveReplaceOverwritesTheTarget) {
    const std::string base = m_dir.str();
    ASSERT_EQ(fs::WriteAll(base + "new.exe", "new"), 0u);
    ASSERT_EQ(fs::WriteAll(base + "old.exe", "old"), 0u);
    EXPECT_EQ(fs::MoveReplace(base + "new.exe", base + "old.exe"), 0u);
    std::string read;
    ASSERT_EQ(fs::ReadAll(base + "old.exe", &read), 0u);
    EXPECT_EQ(read, "new");
    EXPECT_FALSE(fs::Exists(base + "new.exe", false));
    ASSERT_EQ(fs::CreateDir(base + "dir"), 0u);
    ASSERT_EQ(fs::WriteAll(base + "f", "f"), 0u);
    // Moving a file onto a folder is refused with access-denied.
    EXPECT_EQ(fs::MoveReplace(base + "f", base + "dir"), plat::kErrorAccessDenied);
}

// A downloaded file carries no execute bit; replacing the program must keep it runnable, and a
// file moved to a new name keeps its own permissions.
TEST_F(FsTest, MoveReplaceKeepsThePermissionsOfTheReplacedFile) {
    const std::string base = m_dir.str();
    ASSERT_EQ(fs::WriteAll(base + "program", "old"), 0u);
    ASSERT_EQ(chmod((base + "program").c_str(), 0750), 0);
    ASSERT_EQ(fs::WriteAll(base + "download", "new"), 0u);
    ASSERT_EQ(chmod((base + "download").c_str(), 0600), 0);
    // The download's 0600 gives way to the replaced program's 0750.
    EXPECT_EQ(fs::MoveReplace(base + "download", base + "program"), 0u);
    struct stat st {};
    ASSERT_EQ(stat((base + "program").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);

    ASSERT_EQ(fs::WriteAll(base + "data", "d"), 0u);
    ASSERT_EQ(chmod((base + "data").c_str(), 0640), 0);
    // With no target to replace, the moved file keeps its own 0640.
    EXPECT_EQ(fs::MoveReplace(base + "data", base + "fresh"), 0u);
    ASSERT_EQ(stat((base + "fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The replacement takes the replaced program's permissions; the kept program keeps its own, so
// it is runnable again once put back; a failed replacement keeps the download's own.
TEST_F(FsTest, ReplaceFileGivesTheReplacementThePermissionsOfTheReplacedFile) {
    const std::string base = m_dir.str();
    // Returns the permission bits, or 0 when the path cannot be stat'ed.
    auto mode = [](const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    ASSERT_EQ(fs::WriteAll(base + "program", "old"), 0u);
    ASSERT_EQ(chmod((base + "program").c_str(), 0750), 0);
    ASSERT_EQ(fs::WriteAll(base + "download", "new"), 0u);
    ASSERT_EQ(chmod((base + "download").c_str(), 0600), 0);
    // Arguments are replaced file, replacement and backup name. The replacement takes the
    // program's name and its 0750, and the old program moves to kept with its own 0750.
    EXPECT_EQ(fs::ReplaceFile(base + "program", base + "download", base + "kept"), 0u);
    EXPECT_EQ(mode(base + "program"), 0750u);
    EXPECT_EQ(mode(base + "kept"), 0750u);

    ASSERT_EQ(fs::WriteAll(base + "download", "newer"), 0u);
    ASSERT_EQ(chmod((base + "download").c_str(), 0600), 0);
    ASSERT_EQ(fs::CreateDirs(base + "kept-folder"), 0u);
    // A folder as the backup name fails with access-denied. The download keeps 0600, and the
    // program still holds the content of the first replacement.
    EXPECT_EQ(fs::ReplaceFile(base + "program", base + "download", base + "kept-folder"),
              plat::kErrorAccessDenied);
    EXPECT_EQ(mode(base + "download"), 0600u);
    std::string read;
    EXPECT_EQ(fs::ReadAll(base + "program", &read), 0u);
    EXPECT_EQ(read, "new");
}

TEST_F(FsTest, MoveReplaceCopiesAcrossFileSystems) {
    struct stat here {
    }, shm{};
    // Skips unless /dev/shm is writable and on a different device, since only then does the move
    // cross file systems.
    if (stat(m_dir.path().c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev || access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second file system to move across";
    }
    char tmpl[] = "/dev/shm/brimla-fs-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so tmpl becomes the created folder's path, which is
    // deleted at the end.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string other = std::string(tmpl) + "/src.bin";
    ASSERT_EQ(fs::WriteAll(other, "across"), 0u);
    ASSERT_EQ(fs::WriteAll(m_dir.file("dst.bin"), "old"), 0u);
    EXPECT_EQ(fs::MoveReplace(other, m_dir.file("dst.bin")), 0u);
    std::string read;
    EXPECT_EQ(fs::ReadAll(m_dir.file("dst.bin"), &read), 0u);
    EXPECT_EQ(read, "across");
    // The source is gone after the move, as it would be after a rename.
    EXPECT_FALSE(fs::Exists(other, false));
    EXPECT_EQ(fs::DeleteTree(tmpl), 0u);
}

TEST_F(FsTest, FileHeldOpenWithoutDeleteSharingStays) {
    const std::string base = m_dir.str();
    ASSERT_EQ(fs::CreateDirs(base + "log"), 0u);
    // The path uses a backslash, and the delete below names the file with a doubled forward slash;
    // both must reach the same file.
    const std::string log = base + "log\\log-20240101.log";
    fs::File held;
    // Opened for append with the third argument true, which the checks below show blocks delete,
    // move, overwrite and tree delete.
    ASSERT_EQ(fs::OpenShared(log, fs::OpenMode::kAppend, true, &held), 0u);
    ASSERT_EQ(held.Write("line1\n"), 0u);

    EXPECT_EQ(fs::DeleteFile(base + "log//log-20240101.log"), plat::kErrorSharingViolation);
    EXPECT_EQ(fs::MoveReplace(log, base + "moved.log"), plat::kErrorSharingViolation);
    EXPECT_EQ(fs::WriteAll(log, "over"), plat::kErrorSharingViolation);
    // DeleteTree fails as a whole while a file inside it is held, and the file stays.
    EXPECT_EQ(fs::DeleteTree(base + "log"), plat::kErrorSharingViolation);
    EXPECT_TRUE(fs::Exists(log, false));

    // A file open with delete sharing can go.
    fs::File shared;
    // The third argument false lets the open file be deleted.
    ASSERT_EQ(fs::OpenShared(base + "other.txt", fs::OpenMode::kCreateAlways, false, &shared), 0u);
    EXPECT_EQ(fs::DeleteFile(base + "other.txt"), 0u);

    // Moving the File carries the hold, so the delete still fails until moved is closed.
    fs::File moved = std::move(held);  // the hold moves with the file
    EXPECT_EQ(fs::DeleteFile(log), plat::kErrorSharingViolation);
    ASSERT_EQ(moved.Write("line2\n"), 0u);
    uint64_t size = 0;
    EXPECT_EQ(moved.Size(&size), 0u);
    // line1 and line2 with their newlines make 12 bytes, so the second write landed after the
    // first.
    EXPECT_EQ(size, 12u);
    moved.Close();
    EXPECT_EQ(fs::DeleteFile(log), 0u);
    EXPECT_EQ(fs::DeleteTree(base + "log"), 0u);
    EXPECT_FALSE(fs::Exists(base + "log", true));
}

TEST_F(FsTest, OpenModesReadWriteAndAppend) {
    const std::string file = m_dir.file("f.txt");
    fs::File f;
    EXPECT_EQ(fs::OpenShared(file, fs::OpenMode::kRead, false, &f), plat::kErrorFileNotFound);
    ASSERT_EQ(fs::OpenShared(file, fs::OpenMode::kCreateAlways, false, &f), 0u);
    ASSERT_EQ(f.Write("abcdef"), 0u);
    // kOpenAlways keeps the existing content rather than truncating it.
    ASSERT_EQ(fs::OpenShared(file, fs::OpenMode::kOpenAlways, false, &f), 0u);
    ASSERT_EQ(f.Write("XY"), 0u);  // from the start
    // kAppend writes after the end, which gives XYcdef! when read back.
    ASSERT_EQ(fs::OpenShared(file, fs::OpenMode::kAppend, false, &f), 0u);
    ASSERT_EQ(f.Write("!"), 0u);
    ASSERT_EQ(fs::OpenShared(file, fs::OpenMode::kRead, false, &f), 0u);
    char buf[16];
    size_t got = 0;
    ASSERT_EQ(f.Read(buf, sizeof(buf), &got), 0u);
    EXPECT_EQ(std::string(buf, got), "XYcdef!");
    // A handle opened with kRead refuses writes. After Close, writes report invalid-handle.
    // Opening a folder for reading is access-denied.
    EXPECT_NE(f.Write("read-only"), 0u);
    f.Close();
    EXPECT_EQ(f.Write("closed"), plat::kErrorInvalidHandle);
    EXPECT_EQ(fs::OpenShared(m_dir.str(), fs::OpenMode::kRead, false, &f),
              plat::kErrorAccessDenied);
}

TEST_F(FsTest, RelativePathsFollowTheCurrentFolder) {
    // Saves the current folder for the chdir at the end, since SetCurrentDir changes it for the
    // process.
    char* old = getcwd(nullptr, 0);
    ASSERT_NE(old, nullptr);
    const std::string saved = old;
    free(old);
    ASSERT_EQ(fs::SetCurrentDir(W(m_dir.str())), 0u);
    ASSERT_EQ(fs::CreateDir(L"log"), 0u);
    // log\..\rel.txt resolves against the current folder to rel.txt inside m_dir.
    EXPECT_EQ(fs::WriteAll(L"log\\..\\rel.txt", "r"), 0u);
    EXPECT_TRUE(fs::Exists(m_dir.file("rel.txt"), false));
    // SetCurrentDir on a file gives kErrorDirectory; on a missing path it gives file-not-found.
    EXPECT_EQ(fs::SetCurrentDir(m_dir.file("rel.txt")), plat::kErrorDirectory);
    EXPECT_EQ(fs::SetCurrentDir(m_dir.file("none")), plat::kErrorFileNotFound);
    ASSERT_EQ(chdir(saved.c_str()), 0);
}

}  // namespace
