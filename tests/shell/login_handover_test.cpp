// The hand-over to the update mover in a run that logs in by itself: the whole program (entry,
// login dialog, main window) runs as a separate process (this test binary again, as the
// disabled case HandOverChild.DISABLED_Run) against the devserver and the update host; the
// stand-in mover notes what it finds when it starts.
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devserver/handlers/endpoints.h"
#include "kit/sui_driver.h"
#include "platform/process.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "support/child_wait.h"
#include "support/core_harness.h"
#include "support/own_arguments.h"
#include "support/update_host_fixture.h"
#include "ui/shell/app/app_entry.h"
#include "ui/shell/login/login_road.h"
#include "ui/shell/main/main_dlg.h"

namespace {

namespace fs = std::filesystem;

constexpr char kChildVariable[] = "BRIMLA_HANDOVER_CHILD";
constexpr char kHandOverChild[] = "HandOverChild.DISABLED_Run";
// Real time: the child is a whole program starting up (slow under a sanitizer).
constexpr int kHandOverWaitMs = 90000;

// --- The child: the program's road with the real windows ---------------------------------

TEST(HandOverChild, DISABLED_Run) {
    if (!std::getenv(kChildVariable))
        GTEST_SKIP() << "run by the LoginHandOver tests only";
    AppWindows windows;
    windows.runLoginDialog = [](CKitSetup& kit) {
        // The user accepts the update.
        static SOUI::SUiDriver driver(kit.App());
        driver.OnNextModal([](SOUI::SHostDialog& box) { box.EndDialog(IDOK); },
                           L"LAYOUT:XML_BACKBOX");
        return RunLoginDialog(kit);
    };
    windows.destroyLoginDialog = DestroyLoginDialog;
    windows.endRunForUpdate = EndRunForUpdate;
    windows.runMainWindow = [](SOUI::SApplication& app) {
        CMainDlg mainDlg;
        return RunMainWindowLoop(mainDlg, app);
    };
    AppEntryOptions options;
    options.display = KitSetupOptions::Display::kHeadless;
    const int code = RunApp(testsupport::OwnArguments(), windows, options);
    std::fflush(nullptr);
    std::_Exit(code);
}

// --- The parent ------------------------------------------------------------------------------

// The stand-in mover: notes whether the client's single-instance name is free and copies the
// simulated route overlay as it is when the mover starts.
std::string MoverScript(const std::string& lockFile) {
    return "#!/bin/sh\n"
           "d=\"$(dirname \"$0\")\"\n"
           "cp \"$d/state/routes.json\" \"$d/mover-routes.json\" 2>/dev/null\n"
           "if flock -n \"" +
           lockFile +
           "\" true; then s=free; else s=held; fi\n"
           "echo \"$s\" > \"$d/mover.tmp\"\n"
           "mv \"$d/mover.tmp\" \"$d/mover.ran\"\n";
}

class LoginHandOver : public testsupport::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        self = fs::read_symlink("/proc/self/exe").string();
        WriteIpDatabase();
        fs::copy_file(update.iniPath(), ProgramFile("service.ini"));
        std::ofstream(ProgramFile("platform.json"))
            << "{\"simDir\": \"" << ProgramFile("state") << "\", \"exePathOverride\": \""
            << ProgramFile("Brimla") << "\", \"timeScale\": 0.1, \"elevated\": true}";
        const std::string lock =
            ProgramFile("state") + "/locks/" + plat::WideToUtf8(kSingleInstanceName) + ".lock";
        WriteProgramFile("update.exe", MoverScript(lock));
        fs::permissions(ProgramFile("update.exe"), fs::perms::owner_all);

        // The demo account saved with remember-password and automatic log-in.
        WriteStoreValue(kStoreSectionLogin, kStoreKeyUsers, L"demo|");
        WriteStoreValue("demo", kStoreKeyPassword, L"demo1234");
        WriteStoreValue("demo", kStoreKeyRememberPassword, L"1");
        WriteStoreValue("demo", kStoreKeyAutoLogin, L"1");
    }

    // Publishes one changed file; its download waits delayMs (scaled) before the reply.
    void Publish(const std::string& path, const std::string& content, uint32_t delayMs) {
        update.Publish({{path, content}});
        devserver::UpdateFault slow;
        slow.delayMs = delayMs;
        update.host().SetFault("/files/" + path, slow);
    }

    plat::DWORD RunProgram() {
        setenv(kChildVariable, "1", 1);
        setenv("BRIMLA_PLATFORM", ProgramFile("platform.json").c_str(), 1);
        setenv("GTEST_FILTER", kHandOverChild, 1);
        setenv("GTEST_ALSO_RUN_DISABLED_TESTS", "1", 1);
        plat::ProcessId pid = 0;
        const plat::DWORD started = plat::StartProcess(plat::Utf8ToWide(self), {}, &pid);
        for (const char* name :
             {kChildVariable, "BRIMLA_PLATFORM", "GTEST_FILTER", "GTEST_ALSO_RUN_DISABLED_TESTS"})
            unsetenv(name);
        EXPECT_EQ(started, 0u);
        plat::DWORD code = 0xFFFF;
        EXPECT_TRUE(testsupport::FinishChild(pid, &code, kHandOverWaitMs)) << Log();
        return code;
    }

    std::string Log() const {
        std::string all;
        if (fs::is_directory(ProgramFile("log"))) {
            for (const auto& entry : fs::directory_iterator(ProgramFile("log"))) {
                if (entry.path().extension() == ".log")
                    all += ReadProgramFile("log/" + entry.path().filename().string());
            }
        }
        return all;
    }

    // The rows the run had added to the route overlay when the mover started.
    Json::ArrayIndex RoutesLeftForTheMover() const {
        Json::Value routes;
        std::istringstream in(ReadProgramFile("mover-routes.json"));
        in >> routes;
        return routes["added"].size();
    }

    testsupport::UpdateHostFixture update;
    std::string self;
};

// Whenever the update ends, the run ends through its exit steps first: the main window's exit
// (push channel closed, user logged out, routes deleted) when the session is up, the login
// dialog closed when the log-in is still on its way (its session ended after it). Only then,
// with the single instance given up, does the mover start, and the program ends with 0.
TEST_F(LoginHandOver, TheMoverStartsAfterTheExitStepsWithNothingLeftBehind) {
    const struct {
        const char* name;
        uint32_t downloadDelayMs;  // scaled
        uint32_t loginDelayMs;     // scaled
        bool mainWindowUp;         // when the update ends
    } cases[] = {
        {"update ends under the main window", 20000, 0, true},
        {"update ends during the log-in", 0, 20000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : {"mover.ran", "mover-routes.json", "log"})
            fs::remove_all(ProgramFile(file));
        dev->Log().Clear();
        WriteProgramFile("data.txt", "old data");
        Publish("data.txt", "new data", c.downloadDelayMs);
        dev->SetFault(devserver::kPathLogin, devserver::Fault::Delay(c.loginDelayMs));

        EXPECT_EQ(RunProgram(), 0u);

        ASSERT_TRUE(testsupport::WaitUntil([&] { return ProgramFileExists("mover.ran"); },
                                           kHandOverWaitMs));
        EXPECT_EQ(ReadProgramFile("mover.ran"), "free\n") << "the single instance was given up";
        ASSERT_TRUE(ProgramFileExists("mover-routes.json"));
        EXPECT_EQ(RoutesLeftForTheMover(), 0u) << "the routes of the log-in were deleted first";
        EXPECT_TRUE(plat::sim::iphlp::AddedRoutes().empty());
        EXPECT_TRUE(plat::sim::iphlp::HiddenRoutes().empty());
        EXPECT_EQ(dev->Log().To(devserver::kPathLogin).size(), 1u) << "the automatic log-in ran";
        EXPECT_EQ(dev->Log().To(devserver::kPathLogout).size(), 1u) << "and its session ended";
        EXPECT_EQ(ReadProgramFile("autoTemp/data.txt"), "new data");

        const std::string log = Log();
        const size_t ready = log.find("准备启动移动程序");
        const size_t started = log.find("自动更新完毕，启动移动程序");
        ASSERT_NE(ready, std::string::npos) << log;
        ASSERT_NE(started, std::string::npos) << log;
        EXPECT_LT(ready, started);
        // The main window's exit says good-bye on the push channel.
        EXPECT_EQ(log.find("发送下线") != std::string::npos, c.mainWindowUp) << log;
    }
}

}  // namespace
