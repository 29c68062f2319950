/*
 * Checks CFileLog's bytes on disk: UTF-16LE text with a single byte-order mark, even after a
 * second object reopens the file with true, and CR LF after each line. It also covers masking of
 * formatted string arguments, ReadLast returning the file's tail, and DeleteIfTooLarge removing
 * only files strictly larger than kMaxFileSize.
 */
#include "common/file_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_folder.h"

namespace {

using SOUI::SStringW;

class FileLogTest : public ProgramFolderTest {
protected:
    // Copies each char into one wchar_t, so the path comes out the same only when it is ASCII.
    SStringW WidePath(const std::string& name) const {
        const std::string p = File(name);
        return SStringW(std::wstring(p.begin(), p.end()));
    }
};

// UTF-16LE bytes of ASCII text.
std::string Le(const std::string& ascii) {
    std::string out;
    for (const char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

TEST_F(FileLogTest, WritesUtf16LinesAfterOneByteOrderMark) {
    {
        CFileLog log(WidePath("diag.log"), false);
        ASSERT_TRUE(log.IsOpened());
        EXPECT_TRUE(log.Write(L"a"));
        EXPECT_TRUE(log.WriteFormat(L"n=%d token=%s", 5, L"secret"));
    }
    // The block above closed the first log, so this object reopens an existing file with true; the
    // check below that FF FE occurs once shows it adds no second mark.
    CFileLog again(WidePath("diag.log"), true);
    EXPECT_TRUE(again.Write(L"中"));

    const std::string bytes = ReadFile("diag.log");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.find("\xFF\xFE", 2), std::string::npos);  // only at the start
    EXPECT_NE(bytes.find(Le("a\r\n")), std::string::npos);
    EXPECT_NE(bytes.find(Le("n=5 token=***\r\n")), std::string::npos);
    EXPECT_EQ(bytes.find(Le("secret")), std::string::npos);
    // The file must end with the two bytes of the last character written, low byte first, then CR
    // and LF as two-byte units.
    EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string("\x2D\x4E\r\0\n\0", 6));

    std::string tail;
    ASSERT_TRUE(again.ReadLast(6, &tail));
    EXPECT_EQ(tail, bytes.substr(bytes.size() - 6));
    // A length of 1 MiB, larger than the file, gives the whole file with its mark instead of
    // failing.
    ASSERT_TRUE(again.ReadLast(1u << 20, &tail));
    EXPECT_EQ(tail, bytes);

    EXPECT_FALSE(CFileLog(WidePath("no-folder/x.log"), true).Write(L"x"));
}

TEST_F(FileLogTest, DeletesOnlyFilesAbove20MiB) {
    WriteFile("big.log", "");
    // At exactly kMaxFileSize the file stays; one byte more and it is deleted, and the now absent
    // file then gives false.
    std::filesystem::resize_file(File("big.log"), CFileLog::kMaxFileSize);
    EXPECT_FALSE(CFileLog::DeleteIfTooLarge(WidePath("big.log")));
    std::filesystem::resize_file(File("big.log"), CFileLog::kMaxFileSize + 1);
    EXPECT_TRUE(CFileLog::DeleteIfTooLarge(WidePath("big.log")));
    EXPECT_FALSE(std::filesystem::exists(File("big.log")));
    EXPECT_FALSE(CFileLog::DeleteIfTooLarge(WidePath("big.log")));
}

}  // namespace
