// The UI driver's channel: where it agrees to listen, its commands on a host window, and one
// conversation over the socket while the UI thread serves it.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kit/sui_driver_channel.h"
#include "sdl_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace SOUI;
using sdl_test::SdlTest;

namespace fs = std::filesystem;

class DriverChannel : public SdlTest {
protected:
    // A folder only this user may use.
    std::string PrivateFolder() {
        // The channel refuses a folder that others may enter, as the 0755 case below shows. So the
        // folder is set to owner-only after it is made, instead of keeping whatever mode the umask
        // gave it.
        const std::string dir = tmp.file("private");
        fs::create_directories(dir);
        chmod(dir.c_str(), 0700);
        return dir;
    }

    // Sockets, screenshots and folders made by these tests all get their paths from this temporary
    // folder.
    testsupport::TempDir tmp;
};

TEST_F(DriverChannel, ListensOnlyInAPrivateFolderAndNeverOverAnotherFile) {
    // A folder that group and others may read and enter is refused, and no socket file is left in
    // it. A folder that does not exist is refused too.
    const std::string open = tmp.file("open");
    fs::create_directories(open);
    chmod(open.c_str(), 0755);
    EXPECT_FALSE(SUiDriverChannel(*app, backend.get(), open + "/s.sock").IsListening());
    EXPECT_FALSE(fs::exists(open + "/s.sock"));
    EXPECT_FALSE(SUiDriverChannel(*app, backend.get(), tmp.file("none") + "/s.sock").IsListening());

    // A file of another kind at the path stays as it is.
    const std::string dir = PrivateFolder();
    // Four bytes are written, so an unchanged size shows the channel neither removed nor truncated
    // the regular file in its way.
    std::ofstream(dir + "/taken") << "data";
    EXPECT_FALSE(SUiDriverChannel(*app, backend.get(), dir + "/taken").IsListening());
    EXPECT_EQ(fs::file_size(dir + "/taken"), 4u);

    {
        // The inner scope ends the channel's life at the closing brace, so the check after the
        // block sees whether its socket file was removed.
        SUiDriverChannel channel(*app, backend.get(), dir + "/s.sock");
        ASSERT_TRUE(channel.IsListening()) << channel.GetError();
        struct stat st {};
        ASSERT_EQ(lstat((dir + "/s.sock").c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        // Only the owner may read and write the socket, like the folder that holds it.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(fs::exists(dir + "/s.sock")) << "the socket goes with the channel";

    // Without the variable a normal start has none.
    unsetenv(SUiDriverChannel::kEnvVariable);
    EXPECT_EQ(SUiDriverChannel::StartFromSettings(*app, backend.get()), nullptr);
}

TEST_F(DriverChannel, CommandsReadAndDriveAHostWindow) {
    // The window is placed at 100,80 and the layout is 240x160, so its rect is 100,80 to 340,240.
    // For btn_ok, 100+12 and 80+40 give 112,120, and its 64x24 size gives 176,144.
    auto host = Open(L"LAYOUT:golden", 100, 80);
    SUiDriverChannel channel(*app, backend.get(), PrivateFolder() + "/s.sock");

    const std::string windows = channel.Execute("windows");
    EXPECT_NE(windows.find("\"layout\":\"LAYOUT:golden\",\"menu\":false,\"title\":\"raster\","
                           "\"shown\":true,\"rect\":[100,80,340,240]"),
              std::string::npos)
        << windows;

    // A control's screen rect is its window's origin plus its place in the layout.
    EXPECT_EQ(channel.Execute("find golden btn_ok"),
              "{\"ok\":true,\"exists\":true,\"shown\":true,\"enabled\":true,\"checked\":false,"
              "\"text\":\"确定\",\"rect\":[112,120,176,144]}");
    // A layout may be named in full or by its short name, and a control by =text as well as by its
    // name. Both forms select the same button.
    EXPECT_EQ(channel.Execute("find LAYOUT:golden =确定"), channel.Execute("find golden btn_ok"));
    // A control that is not found still gets an ok reply, with exists false, not an error. A name
    // with #0 appended finds nothing here.
    for (const char* missing : {"find golden nothing", "find golden btn_ok#0"})
        EXPECT_EQ(channel.Execute(missing), "{\"ok\":true,\"exists\":false}") << missing;

    // The click fires the button's command, which RecordingHost records under the control's name.
    EXPECT_EQ(channel.Execute("click golden btn_ok"), "{\"ok\":true}");
    EXPECT_EQ(host->commands, std::vector<std::wstring>{L"btn_ok"});
    // Everything after the control name, blanks included, is the text typed.
    EXPECT_EQ(channel.Execute("type golden edit 中文 and blanks"), "{\"ok\":true}");
    EXPECT_NE(channel.Execute("find golden edit").find("\"text\":\"中文 and blanks\""),
              std::string::npos);

    const std::string png = tmp.file("shot.png");
    // The shot is written as a PNG and read back at the layout's size, 240x160, not at the
    // window's screen rect.
    EXPECT_EQ(channel.Execute("shot golden " + png), "{\"ok\":true}");
    const SAutoRefPtr<SBitmap> shot = LoadImageFile(png);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Size(), CSize(240, 160));

    // What cannot be done says why.
    for (const char* bad :
         {"", "bogus", "find", "find golden", "find other btn_ok", "click golden nothing",
          "click golden", "tray middle", "key golden", "shot golden"}) {
        const std::string reply = channel.Execute(bad);
        // rfind from position 0 tests for a prefix only: every refused command must start with ok
        // false and an error.
        EXPECT_EQ(reply.rfind("{\"ok\":false,\"error\":\"", 0), 0u) << bad << " -> " << reply;
    }
}

TEST_F(DriverChannel, APeerOfTheSameUserIsServedOnTheUiThread) {
    auto host = Open(L"LAYOUT:golden");
    const std::string path = PrivateFolder() + "/s.sock";
    SUiDriverChannel channel(*app, backend.get(), path);
    ASSERT_TRUE(channel.IsListening());

    std::string replies;
    std::atomic<bool> done{false};
    // The peer runs on its own thread because the channel answers only while the main thread runs
    // the UI loop.
    std::thread peer([&] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // snprintf keeps the path inside sun_path and always ends it with a terminator.
        std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
            // Two commands in one write, the second split over two.
            const std::string first = "find golden btn_ok\nclick golden bt";
            const std::string second = "n_ok\n";
            send(fd, first.data(), first.size(), MSG_NOSIGNAL);
            send(fd, second.data(), second.size(), MSG_NOSIGNAL);
            char buf[512];
            // Reads until two newline-ended replies have arrived, or until the socket closes or
            // fails.
            while (std::count(replies.begin(), replies.end(), '\n') < 2) {
                const ssize_t n = recv(fd, buf, sizeof(buf), 0);
                if (n <= 0)
                    break;
                replies.append(buf, static_cast<size_t>(n));
            }
        }
        close(fd);
        // done is set on every path, failed connect included, so the pump below can stop.
        done = true;
    });
    // The main thread runs the UI loop here, and that is where the channel serves the peer. The
    // wait gives up after 30000.
    EXPECT_TRUE(driver->PumpUntil([&] { return done.load(); }, 30000));
    peer.join();
    // The first reply answers the find. The second answers the click, whose command arrived split
    // over two sends yet reached the host exactly once.
    EXPECT_EQ(replies.substr(0, replies.find('\n')).rfind("{\"ok\":true,\"exists\":true", 0), 0u)
        << replies;
    EXPECT_NE(replies.find("\n{\"ok\":true"), std::string::npos) << replies;
    EXPECT_EQ(host->commands, std::vector<std::wstring>{L"btn_ok"});
}

}  // namespace
