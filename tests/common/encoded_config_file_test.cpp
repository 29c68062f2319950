/*
 * Checks the scrambled key-value file. Its plain text is pieces ending in "^^", each a key and a
 * value split at the first colon, scrambled byte by byte with FileKey() through XorBytes. The
 * tests write such bytes and read them back through CEncodedConfigFile, then set, save and reread
 * values, comparing the file's bytes.
 */
#include "common/encoded_config_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "program_folder.h"

namespace {

using namespace std::string_literals;

class EncodedConfigFileTest : public ProgramFolderTest {};

TEST_F(EncodedConfigFileTest, ReadsPiecesLaterOnesWinning) {
    struct Case {
        std::string plain;
        std::map<std::string, std::string> entries;
    } const cases[] = {
        {"a:1^^b:2^^a:3^^", {{"a", "3"}, {"b", "2"}}},
        {"^^^^c:^^", {{"c", ""}}},
        {"nocolon^^d:x:y", {{"d", "x:y"}}},
        {"", {}},
    };
    // Pieces without a colon and empty pieces are skipped, and a last piece needs no "^^". An
    // existing empty file gives no error text.
    for (const Case& c : cases) {
        WriteFile("conf.dat", XorBytes(FileKey(), c.plain));
        const CEncodedConfigFile file(File("conf.dat"));
        EXPECT_EQ(file.GetError(), "");
        for (const auto& [key, value] : c.entries)
            EXPECT_EQ(file.Get(key, "<none>"), value) << c.plain;
        EXPECT_EQ(file.Get("nocolon", "<none>"), "<none>");
    }
}

TEST_F(EncodedConfigFileTest, SavesAndReadsBackEveryByte) {
    CEncodedConfigFile file(File("conf.dat"));
    EXPECT_EQ(file.GetError(), "\xB4\xF2\xBF\xAA\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC");  // 打开文件失败
    // The byte that the file key turns into zero is data like any other.
    const std::string zeroByte = XorBytes(FileKey(), "\0"s);
    ASSERT_TRUE(file.Set("k", "a" + zeroByte + "b"));
    ASSERT_TRUE(file.Set("later", "\xD6\xD0"));
    ASSERT_TRUE(file.Save());
    // The saved file holds each entry as "key:value^^", and the whole text is scrambled as one.
    EXPECT_EQ(ReadFile("conf.dat"), XorBytes(FileKey(), "k:a" + zeroByte + "b^^later:\xD6\xD0^^"));

    const CEncodedConfigFile again(File("conf.dat"));
    EXPECT_EQ(again.Get("k", ""), "a" + zeroByte + "b");
    EXPECT_EQ(again.Get("later", ""), "\xD6\xD0");

    CEncodedConfigFile nowhere(File("missing-folder/conf.dat"));
    // Saving into a folder that does not exist fails and sets its own error text.
    EXPECT_FALSE(nowhere.Save());
    EXPECT_EQ(nowhere.GetError(),
              "\xD0\xB4\xC8\xEB\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC");  // 写入文件失败
}

}  // namespace
