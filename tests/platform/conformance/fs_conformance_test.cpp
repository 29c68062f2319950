// Files and folders: the POSIX calls with their Win32 numbers here, the Win32 calls there.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/fs.h"
#include "tests/platform/conformance/conformance.h"
#include "tests/platform/conformance/folder_link.h"

namespace {

namespace fs = plat::fs;
using FsConformance = conformance::Conformance;

TEST_F(FsConformance, FoldersAndErrors) {
    const std::string dir = File("a");
    EXPECT_EQ(0u, fs::CreateDir(dir));
    EXPECT_EQ(plat::kErrorAlreadyExists, fs::CreateDir(dir));
    EXPECT_EQ(plat::kErrorPathNotFound, fs::CreateDir(File("x/y")));
    EXPECT_EQ(0u, fs::CreateDirs(File("b\\c\\d")));
    EXPECT_TRUE(fs::Exists(File("b/c/d"), true));
    EXPECT_FALSE(fs::Exists(File("b/c/d"), false));
    EXPECT_EQ(0u, fs::CreateDirs(File("b/c/d")));

    EXPECT_EQ(plat::kErrorFileNotFound, fs::DeleteFile(File("a/none.txt")));
    EXPECT_EQ(plat::kErrorPathNotFound, fs::DeleteFile(File("none/none.txt")));
    EXPECT_EQ(plat::kErrorAccessDenied, fs::DeleteFile(dir));

    std::string bytes;
    EXPECT_EQ(plat::kErrorFileNotFound, fs::ReadAll(File("a/none.txt"), &bytes));
    EXPECT_EQ(plat::kErrorPathNotFound, fs::WriteAll(File("none/x.txt"), "x"));
}

TEST_F(FsConformance, WriteReadMoveList) {
    const std::string from = File("from.bin");
    const std::string to = File("to.bin");
    const std::string data("bytes\0with\r\nbreaks", 18);
    ASSERT_EQ(0u, fs::WriteAll(from, data));
    ASSERT_EQ(0u, fs::WriteAll(to, "old"));
    EXPECT_EQ(0u, fs::MoveReplace(from, to));
    std::string got;
    EXPECT_EQ(0u, fs::ReadAll(to, &got));
    EXPECT_EQ(data, got);
    EXPECT_FALSE(fs::Exists(from, false));

    ASSERT_EQ(0u, fs::CreateDir(File("sub")));
    std::vector<fs::DirEntry> entries;
    ASSERT_EQ(0u, fs::List(File(""), &entries));
    std::vector<std::wstring> names;
    for (const auto& e : entries)
        names.push_back(e.name + (e.isDir ? L"/" : L""));
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::wstring>{L"sub/", L"to.bin"}), names);
}

TEST_F(FsConformance, OpenModes) {
    const std::string file = File("log.txt");
    fs::File f;
    EXPECT_EQ(plat::kErrorFileNotFound, fs::OpenShared(file, fs::OpenMode::kRead, false, &f));
    ASSERT_EQ(0u, fs::OpenShared(file, fs::OpenMode::kCreateAlways, false, &f));
    EXPECT_EQ(0u, f.Write("first"));
    f.Close();
    ASSERT_EQ(0u, fs::OpenShared(file, fs::OpenMode::kAppend, false, &f));
    EXPECT_EQ(0u, f.Write("+more"));
    uint64_t size = 0;
    EXPECT_EQ(0u, f.Size(&size));
    EXPECT_EQ(10u, size);
    f.Close();
    ASSERT_EQ(0u, fs::OpenShared(file, fs::OpenMode::kRead, false, &f));
    char buf[32];
    size_t got = 0;
    EXPECT_EQ(0u, f.Read(buf, sizeof buf, &got));
    EXPECT_EQ("first+more", std::string(buf, got));
    EXPECT_EQ(0u, f.Read(buf, sizeof buf, &got));
    EXPECT_EQ(0u, got);
    EXPECT_EQ(plat::kErrorAccessDenied, fs::OpenShared(File(""), fs::OpenMode::kRead, false, &f));
}

// A file held open without delete sharing cannot be deleted, replaced or removed with its
// folder; once closed it can.
TEST_F(FsConformance, HeldFileBlocksDeletion) {
    ASSERT_EQ(0u, fs::CreateDirs(File("tree/inner")));
    const std::string held = File("tree/inner/held.log");
    ASSERT_EQ(0u, fs::WriteAll(File("tree/other.txt"), "x"));
    fs::File f;
    ASSERT_EQ(0u, fs::OpenShared(held, fs::OpenMode::kAppend, true, &f));
    EXPECT_EQ(plat::kErrorSharingViolation, fs::DeleteFile(held));
    EXPECT_EQ(plat::kErrorSharingViolation, fs::DeleteTree(File("tree")));
    EXPECT_TRUE(fs::Exists(File("tree/other.txt"), false));
    f.Close();
    EXPECT_EQ(0u, fs::DeleteTree(File("tree")));
    EXPECT_FALSE(fs::Exists(File("tree"), true));
    EXPECT_EQ(plat::kErrorFileNotFound, fs::DeleteTree(File("tree")));
}

// A link to a folder outside the tree (inside the tree, or the path itself, with or without a
// trailing separator) is removed itself: the folder it points to keeps every file, and a file
// held open there does not stop the removal. Wine cannot remove the host's link to a folder
// (nor make a junction): there the removal must fail, never report success.
TEST_F(FsConformance, DeleteTreeRemovesALinkNotWhatItPointsTo) {
    ASSERT_EQ(0u, fs::CreateDirs(File("outside/inner")));
    ASSERT_EQ(0u, fs::WriteAll(File("outside/kept.txt"), "kept"));
    ASSERT_EQ(0u, fs::WriteAll(File("outside/inner/deep.txt"), "deep"));
    ASSERT_EQ(0u, fs::WriteAll(File("outside/held.log"), "log"));
    struct Row {
        const char* name;
        std::string removed;  // what DeleteTree is given
        std::string link;
        std::string own;  // a file of the tree beside the link ("" for none)
        bool hold;        // outside/held.log held open without delete sharing
    };
    const std::vector<Row> rows = {
        {"link inside the tree", File("tree"), File("tree/sub/link"), File("tree/sub/own.txt"),
         false},
        {"link inside the tree, a file held there", File("tree"), File("tree/sub/link"),
         File("tree/sub/own.txt"), true},
        {"the path is the link", File("top-link"), File("top-link"), "", false},
        {"the path is the link with a separator", File("top-link") + "/", File("top-link"), "",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::File held;
        if (row.hold) {
            ASSERT_EQ(0u,
                      fs::OpenShared(File("outside/held.log"), fs::OpenMode::kAppend, true, &held));
        }
        if (!row.own.empty()) {
            ASSERT_EQ(0u, fs::CreateDirs(File("tree/sub")));
            ASSERT_EQ(0u, fs::WriteAll(row.own, "own"));
        }
        ASSERT_TRUE(conformance::MakeFolderLink(row.link, File("outside")));
        ASSERT_TRUE(fs::Exists(row.link + "/kept.txt", false)) << "the link leads there";

        const DWORD result = fs::DeleteTree(row.removed);
        if (conformance::UnderWine()) {
            // The removal stops at the link (and may have left the tree's own files).
            EXPECT_NE(0u, result);
            conformance::DropFolderLink(row.link);
        } else {
            EXPECT_EQ(0u, result);
            EXPECT_FALSE(fs::Exists(row.link, true));
            EXPECT_FALSE(fs::Exists(row.removed, true));
            if (!row.own.empty()) {
                EXPECT_FALSE(fs::Exists(row.own, false));
            }
        }
        std::string bytes;
        EXPECT_EQ(0u, fs::ReadAll(File("outside/kept.txt"), &bytes));
        EXPECT_EQ("kept", bytes);
        EXPECT_EQ(0u, fs::ReadAll(File("outside/inner/deep.txt"), &bytes));
        EXPECT_EQ("deep", bytes);
        EXPECT_TRUE(fs::Exists(File("outside/held.log"), false));
        fs::DeleteTree(File("tree"));
    }
}

// A replacement takes the replaced file's name and the replaced file goes to the backup name;
// a failed replacement leaves both files where they were.
TEST_F(FsConformance, ReplaceFileKeepsTheReplacedFileAside) {
    const std::string target = File("core.dll");
    const std::string fresh = File("new.dll");
    const std::string kept = File("core.kept");
    auto read = [](const std::string& path) {
        std::string bytes;
        return fs::ReadAll(path, &bytes) == 0 ? bytes : std::string("(none)");
    };
    ASSERT_EQ(0u, fs::WriteAll(target, "old"));
    ASSERT_EQ(0u, fs::WriteAll(fresh, "new"));
    EXPECT_EQ(0u, fs::ReplaceFile(target, fresh, kept));
    EXPECT_EQ("new", read(target));
    EXPECT_EQ("old", read(kept));
    EXPECT_FALSE(fs::Exists(fresh, false));

    // Back the other way: the kept file returns over the replacement.
    EXPECT_EQ(0u, fs::MoveReplace(kept, target));
    EXPECT_EQ("old", read(target));

    // Failures: nothing moves.
    EXPECT_NE(0u, fs::ReplaceFile(target, File("none.dll"), kept));
    EXPECT_EQ("old", read(target));
    EXPECT_FALSE(fs::Exists(kept, false));
    ASSERT_EQ(0u, fs::WriteAll(fresh, "new"));
    EXPECT_NE(0u, fs::ReplaceFile(File("none.dll"), fresh, kept));
    EXPECT_EQ("new", read(fresh));
    EXPECT_FALSE(fs::Exists(kept, false));

    fs::File held;
    ASSERT_EQ(0u, fs::OpenShared(target, fs::OpenMode::kRead, true, &held));
    EXPECT_NE(0u, fs::ReplaceFile(target, fresh, kept));
    held.Close();
    EXPECT_EQ("old", read(target));
    EXPECT_EQ("new", read(fresh));
    EXPECT_FALSE(fs::Exists(kept, false));
}

TEST_F(FsConformance, ExePathNamesThisProgram) {
    const std::wstring exe = fs::ExePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(fs::Exists(exe, false));
    EXPECT_EQ(exe.substr(0, fs::ExeDir().size()), fs::ExeDir());
}

}  // namespace
