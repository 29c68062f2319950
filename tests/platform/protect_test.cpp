#include "platform/protect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/config.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

class Protect : public ::testing::Test {
protected:
    Protect() : m_saved(plat::Config()) { UseStateFolder("state"); }
    ~Protect() override { plat::SetConfig(m_saved); }

    void UseStateFolder(const std::string& name) {
        plat::PlatformConfig config = m_saved;
        config.simDir = m_dir.file(name);
        plat::SetConfig(config);
    }
    std::filesystem::path KeyFile(const std::string& folder) const {
        return m_dir.path() / folder / "machine.key";
    }

    testsupport::TempDir m_dir;
    plat::PlatformConfig m_saved;
};

TEST_F(Protect, RoundTrip) {
    Bytes large(5000);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<uint8_t>(i * 7);
    for (const Bytes& plain : {Bytes{}, Bytes{0}, BytesOf("密码 pass%word"), large}) {
        const auto blob = plat::ProtectData(plain);
        ASSERT_TRUE(blob);
        EXPECT_EQ(blob->size(), plain.size() + 29);
        const auto back = plat::UnprotectData(*blob);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, plain);
    }
    // A fresh nonce every time: equal inputs give different blobs.
    EXPECT_NE(plat::ProtectData(BytesOf("same")), plat::ProtectData(BytesOf("same")));
}

TEST_F(Protect, KeyIsMadeOnceForTheOwnerOnly) {
    EXPECT_FALSE(std::filesystem::exists(KeyFile("state")));
    const auto blob = plat::ProtectData(BytesOf("secret"));
    ASSERT_TRUE(blob);
    struct stat st {};
    ASSERT_EQ(::stat(KeyFile("state").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    // The plain text appears nowhere in the blob.
    EXPECT_EQ(std::search(blob->begin(), blob->end(), std::begin("secret"), std::end("secret") - 1),
              blob->end());
    // The same key is used later on.
    const auto keyBefore = std::filesystem::last_write_time(KeyFile("state"));
    EXPECT_TRUE(plat::UnprotectData(*blob));
    EXPECT_EQ(std::filesystem::last_write_time(KeyFile("state")), keyBefore);
}

TEST_F(Protect, ChangedOrShortBlobsFail) {
    const auto blob = plat::ProtectData(BytesOf("password"));
    ASSERT_TRUE(blob);
    // Version byte, nonce, ciphertext and tag.
    for (const size_t at : {size_t{0}, size_t{5}, size_t{13}, size_t{16}, blob->size() - 1}) {
        Bytes changed = *blob;
        changed[at] ^= 0x01;
        EXPECT_FALSE(plat::UnprotectData(changed)) << "byte " << at;
    }
    Bytes shorter(blob->begin(), blob->end() - 1);
    EXPECT_FALSE(plat::UnprotectData(shorter));
    EXPECT_FALSE(plat::UnprotectData(Bytes(28, 1)));
    EXPECT_FALSE(plat::UnprotectData({}));
}

TEST_F(Protect, ForeignKeyOrMissingKeyFails) {
    const auto blob = plat::ProtectData(BytesOf("password"));
    ASSERT_TRUE(blob);
    UseStateFolder("other-machine");
    EXPECT_FALSE(plat::UnprotectData(*blob));
    ASSERT_TRUE(plat::ProtectData(BytesOf("x")));  // this machine now has its own key

    UseStateFolder("state");
    EXPECT_TRUE(plat::UnprotectData(*blob));
    std::filesystem::remove(KeyFile("state"));
    EXPECT_FALSE(plat::UnprotectData(*blob));  // never a fresh key for an old blob
}

TEST_F(Protect, UnreadableKeyFileIsNotReplaced) {
    std::filesystem::create_directories(m_dir.path() / "state");
    std::ofstream(KeyFile("state")) << "short";
    EXPECT_FALSE(plat::ProtectData(BytesOf("x")));
    EXPECT_EQ(std::filesystem::file_size(KeyFile("state")), 5u);
}

}  // namespace
