// The UI driver's channel on Windows, where the program runs with administrator rights: what
// turns it on, and who may open its pipe.
#ifdef _WIN32
#include <process.h>

#include <cstdlib>

#include "kit/sui_driver_channel.h"
#include "pipe_security.h"
#include "platform/config.h"
#include "sdl_fixture.h"

namespace {

using namespace SOUI;

class DriverPipe : public sdl_test::SdlTest {
protected:
    void TearDown() override {
        plat::SetConfig(m_saved);
        _putenv("SUI_DRIVER_CHANNEL=");
        SdlTest::TearDown();
    }

    static std::string PipeName(const std::string& what) {
        return "\\\\.\\pipe\\brimla-kit-test-" + what + "-" + std::to_string(_getpid());
    }

    void UseSettings(const std::string& pipe) {
        plat::PlatformConfig config = m_saved;
        config.driverChannel = pipe;
        plat::SetConfig(config);
    }

private:
    const plat::PlatformConfig m_saved = plat::Config();
};

TEST_F(DriverPipe, OnlyTheSettingsFileTurnsItOnNeverTheEnvironment) {
    // Any process of the user may set a variable for the elevated program.
    const std::string assignment =
        std::string(SUiDriverChannel::kEnvVariable) + "=" + PipeName("from-environment");
    _putenv(assignment.c_str());
    UseSettings("");
    EXPECT_TRUE(SUiDriverChannel::StartFromSettings(*app, backend.get()) == nullptr)
        << "a channel named by the environment";

    UseSettings(PipeName("from-settings"));
    const std::unique_ptr<SUiDriverChannel> channel =
        SUiDriverChannel::StartFromSettings(*app, backend.get());
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->IsListening());
}

TEST_F(DriverPipe, OpenToThisUserAloneAtHighIntegrity) {
    const std::string pipe = PipeName("security");
    SUiDriverChannel channel(*app, backend.get(), pipe);
    ASSERT_TRUE(channel.IsListening()) << channel.GetError();

    const sdl_test::PipeSecurity security = sdl_test::ReadPipeSecurity(pipe);
    ASSERT_TRUE(security.opened);
    EXPECT_EQ(security.entries, std::vector<std::string>{"allow " + sdl_test::CurrentUserSid()});
    // High integrity; neither writing nor reading from below it.
    EXPECT_EQ(security.labelSid, "S-1-16-12288");
    EXPECT_EQ(security.labelPolicy & 3u, 3u);
}

}  // namespace
#endif  // _WIN32
