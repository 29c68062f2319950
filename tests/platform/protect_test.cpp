#include "platform/protect.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/config.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "support/keyring_session.h"
#include "support/old_form_seal.h"
#include "support/real_time.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// One program folder (its state folder "state") used by one user or another: each user's data
// folder is "users/<name>". The desktop's secret service is not used here.
class Protect : public ::testing::Test {
protected:
    Protect() : m_saved(plat::Config()) { UseUser("ann"); }
    ~Protect() override { plat::SetConfig(m_saved); }

    void UseUser(const std::string& name) {
        plat::PlatformConfig config = m_saved;
        config.simDir = m_dir.file("state");
        config.userDataDir = UserFolder(name).string();
        config.secretService = false;
        plat::SetConfig(config);
    }
    fs::path UserFolder(const std::string& name) const { return m_dir.path() / "users" / name; }
    fs::path KeyFile(const std::string& user) const {
        return UserFolder(user) / "data-protection.key";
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
        bool sealAgain = true;
        const auto back = plat::UnprotectData(*blob, &sealAgain);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, plain);
        EXPECT_FALSE(sealAgain);
    }
    // A fresh nonce every time: equal inputs give different blobs.
    EXPECT_NE(plat::ProtectData(BytesOf("same")), plat::ProtectData(BytesOf("same")));
}

TEST_F(Protect, KeyIsMadeOnceForTheUserOutsideTheProgramFolder) {
    EXPECT_FALSE(fs::exists(KeyFile("ann")));
    const auto blob = plat::ProtectData(BytesOf("secret"));
    ASSERT_TRUE(blob);
    struct stat st {};
    ASSERT_EQ(::stat(KeyFile("ann").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(::stat(UserFolder("ann").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Nothing of the key in the program folder.
    EXPECT_FALSE(fs::exists(m_dir.path() / "state"));
    // The plain text appears nowhere in the blob.
    EXPECT_EQ(std::search(blob->begin(), blob->end(), std::begin("secret"), std::end("secret") - 1),
              blob->end());
    // The same key is used later on.
    const auto keyBefore = fs::last_write_time(KeyFile("ann"));
    EXPECT_TRUE(plat::UnprotectData(*blob));
    EXPECT_TRUE(plat::ProtectData(BytesOf("more")));
    EXPECT_EQ(fs::last_write_time(KeyFile("ann")), keyBefore);
    EXPECT_EQ(testsupport::FileNames(UserFolder("ann")),
              std::vector<std::string>{"data-protection.key"});
}

TEST_F(Protect, ChangedOrShortBlobsFail) {
    const auto blob = plat::ProtectData(BytesOf("password"));
    ASSERT_TRUE(blob);
    // Key place, nonce, ciphertext and tag.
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

TEST_F(Protect, ACopiedProgramFolderOpensNothingForAnotherUser) {
    const auto blob = plat::ProtectData(BytesOf("password"));
    ASSERT_TRUE(blob);
    UseUser("bob");  // the same program folder, another user
    EXPECT_FALSE(plat::UnprotectData(*blob));
    ASSERT_TRUE(plat::ProtectData(BytesOf("x")));  // bob now has a key of his own
    EXPECT_FALSE(plat::UnprotectData(*blob));

    UseUser("ann");
    EXPECT_TRUE(plat::UnprotectData(*blob));
    fs::remove(KeyFile("ann"));
    EXPECT_FALSE(plat::UnprotectData(*blob));  // never a fresh key for an old blob
}

TEST_F(Protect, UnreadableKeyFileIsNotReplaced) {
    fs::create_directories(UserFolder("ann"));
    std::ofstream(KeyFile("ann")) << "short";
    EXPECT_FALSE(plat::ProtectData(BytesOf("x")));
    EXPECT_EQ(fs::file_size(KeyFile("ann")), 5u);
    // A link put where the key goes is not followed.
    fs::remove(KeyFile("ann"));
    std::ofstream(m_dir.file("elsewhere")) << std::string(32, 'k');
    fs::create_symlink(m_dir.file("elsewhere"), KeyFile("ann"));
    EXPECT_FALSE(plat::ProtectData(BytesOf("x")));
}

TEST_F(Protect, DataSealedBesideTheProgramIsOpenedOnceToBeSealedAgain) {
    const Bytes plain = BytesOf("old password");
    const Bytes old = testsupport::SealTheOldWay(m_dir.file("state"), plain);

    bool sealAgain = false;
    const auto opened = plat::UnprotectData(old, &sealAgain);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, plain);
    EXPECT_TRUE(sealAgain);

    const auto resealed = plat::ProtectData(*opened);
    ASSERT_TRUE(resealed);
    EXPECT_NE(resealed->front(), old.front());
    EXPECT_EQ(testsupport::FileNames(m_dir.path() / "state"),
              std::vector<std::string>{"machine.key"});

    // The new form needs the user's key only; the old one needed only the program folder.
    fs::remove(m_dir.path() / "state" / "machine.key");
    const auto back = plat::UnprotectData(*resealed, &sealAgain);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, plain);
    EXPECT_FALSE(sealAgain);
    EXPECT_FALSE(plat::UnprotectData(old));
    UseUser("bob");
    EXPECT_FALSE(plat::UnprotectData(*resealed));
}

TEST_F(Protect, ManySealingAtOnceShareOneKey) {
    constexpr int kThreads = 8;
    std::vector<std::optional<Bytes>> blobs(kThreads);
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&blobs, i] { blobs[i] = plat::ProtectData(BytesOf("same")); });
        for (std::thread& thread : threads)
            thread.join();
    }
    for (const auto& blob : blobs) {
        ASSERT_TRUE(blob);
        EXPECT_TRUE(plat::UnprotectData(*blob));
    }
    // No half-made key is left behind.
    EXPECT_EQ(testsupport::FileNames(UserFolder("ann")),
              std::vector<std::string>{"data-protection.key"});
}

// Restores an environment variable when it goes.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        m_had = std::getenv(name) != nullptr;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

TEST_F(Protect, TheUserDataFolderFollowsTheDesktopRules) {
    plat::PlatformConfig config = plat::Config();
    config.userDataDir.clear();
    plat::SetConfig(config);
    const std::string home = m_dir.file("home");
    const std::string data = m_dir.file("data");
    const fs::path inHome = fs::path(home) / ".local/share/brimla/data-protection.key";
    const struct {
        const char* what;
        const char* dataHome;  // null: not set
        fs::path keyFile;
    } rows[] = {
        {"XDG_DATA_HOME", data.c_str(), fs::path(data) / "brimla" / "data-protection.key"},
        {"a relative XDG_DATA_HOME is ignored", "relative", inHome},
        {"no XDG_DATA_HOME", nullptr, inHome},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(data);
        fs::remove_all(home);
        const ScopedVariable dataHome("XDG_DATA_HOME", row.dataHome);
        const ScopedVariable homeVariable("HOME", home.c_str());
        ASSERT_TRUE(plat::ProtectData(BytesOf("x")));
        EXPECT_TRUE(fs::is_regular_file(row.keyFile));
    }
}

// --- The desktop's secret service ------------------------------------------------------------
// A private session bus with a keyring daemon of its own (HOME and XDG_DATA_HOME in a temporary
// folder) for each child run of this test binary.

// "seal:<file>", "open:<file>" or "refuse:<file>" (the blob must not open).
constexpr char kChildVariable[] = "BRIMLA_PROTECT_CHILD";
constexpr char kUserDataVariable[] = "BRIMLA_PROTECT_USER_DATA";

TEST(ProtectChild, DISABLED_SecretService) {
    const char* role = std::getenv(kChildVariable);
    const char* userData = std::getenv(kUserDataVariable);
    if (!role || !userData)
        GTEST_SKIP() << "run by Protect.TheDesktopsSecretServiceKeepsTheKey only";
    plat::PlatformConfig config = plat::Config();
    config.userDataDir = userData;
    config.secretService = true;
    plat::SetConfig(config);
    const std::string what = role;
    const std::string file = what.substr(what.find(':') + 1);
    if (what.rfind("seal:", 0) == 0) {
        const auto blob = plat::ProtectData(BytesOf("kept in the keyring"));
        ASSERT_TRUE(blob);
        EXPECT_EQ(blob->front(), 3);  // the key is the secret service's
        EXPECT_TRUE(plat::UnprotectData(*blob));
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(blob->data()),
                   static_cast<std::streamsize>(blob->size()));
        // No key file: the keyring holds the key.
        EXPECT_FALSE(fs::exists(fs::path(userData) / "data-protection.key"));
    } else {
        std::ifstream in(file, std::ios::binary);
        const Bytes blob{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(blob.empty());
        const auto plain = plat::UnprotectData(blob);
        if (what.rfind("refuse:", 0) == 0) {
            EXPECT_FALSE(plain);
        } else {
            ASSERT_TRUE(plain) << "the keyring of this user does not open it";
            EXPECT_EQ(*plain, BytesOf("kept in the keyring"));
        }
    }
}

// Runs the child in a private session of `user`: its own bus, its own unlocked keyring.
plat::DWORD RunInSession(const testsupport::TempDir& dir, const std::string& user,
                         const std::string& role) {
    const std::string home = dir.file(user);
    return testsupport::RunInKeyringSession(
        home, "ProtectChild.DISABLED_SecretService",
        {{kChildVariable, role}, {kUserDataVariable, home + "/brimla-data"}});
}

TEST_F(Protect, TheDesktopsSecretServiceKeepsTheKey) {
    ASSERT_TRUE(testsupport::KeyringSessionAvailable())
        << "scripts/install-deps installs dbus-daemon and gnome-keyring";
    const std::string blob = m_dir.file("blob");
    // Sealed in ann's session; her next session opens it, bob's does not.
    EXPECT_EQ(RunInSession(m_dir, "ann", "seal:" + blob), 0u);
    ASSERT_TRUE(fs::exists(blob));
    EXPECT_EQ(RunInSession(m_dir, "ann", "open:" + blob), 0u);
    EXPECT_EQ(RunInSession(m_dir, "bob", "refuse:" + blob), 0u);
}

}  // namespace
