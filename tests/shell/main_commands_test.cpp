// The main window's commands: the main and tray menus, closing to the tray (with and without a
// tray showing the icon), start with Windows, switching the user and the exit while idle,
// connected (the prompt) and during a node switch; the account menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/install_location.h"
#include "common/user_state.h"
#include "core/client_facade.h"
#include "core/core_states.h"
#include "core/open_url.h"
#include "devserver/handlers/endpoints.h"
#include "devserver/request_log.h"
#include "kit/stray.h"
#include "kit/surl_opener.h"
#include "main_fixture.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "service/api_urls.h"
#include "service/push_channel.h"
#include "support/temp_dir.h"
#include "ui/shell/account/user_name_menu.h"

namespace maintest {
namespace {

constexpr wchar_t kRunKey[] = L"HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRecordKey[] = L"HKLM\\Software\\Brimla\\Restore\\Autostart";
constexpr wchar_t kUninstallKey[] =
    L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brimla";

// The installer's record of where it installed the program.
void RecordInstallLocation(const std::wstring& folder) {
    plat::sim::registry::SetString(kUninstallKey, L"InstallLocation", folder);
}

class MainCommands : public MainDlgTest {
protected:
    KitSetupOptions::Display KitDisplay() const override {
        return KitSetupOptions::Display::kHeadless;
    }
    void SetUp() override {
        MainDlgTest::SetUp();
        LogIn();
        OpenMain();
    }

    // Picks `id` in the next menu; the items shown are kept.
    void AnswerMenu(UINT id) {
        Driver().OnNextMenu([this, id](const std::vector<SOUI::SMenuItemInfo>& items) {
            menuTexts.clear();
            for (const auto& item : items)
                if (!item.separator)
                    menuTexts.push_back(std::to_string(item.id) + " " +
                                        plat::WideToUtf8(item.text.str()));
            return id;
        });
    }

    // A press of "start with Windows": the text of the box it shows.
    std::string PressAutoStart() {
        std::string box;
        Driver().OnNextMessageBox([&box](const SOUI::SStringW& text, const SOUI::SStringW&) {
            box = plat::WideToUtf8(text.str());
            return IDOK;
        });
        Main().ToggleAutoStart();
        return box;
    }

    // The installed program, when it is installed in this program's folder.
    static std::wstring InstalledHere() { return plat::fs::ExeDir() + kInstalledProgramFile; }

    // After a press from off: whether the start was registered (for `program`, "": none) and
    // recorded for the uninstaller; one that was is turned off again.
    void ExpectRegisteredThenTurnOff(const std::wstring& program) {
        const bool on = !program.empty();
        EXPECT_EQ(g_bAutoStartOn.load(), on ? 1 : 0);
        EXPECT_EQ(CMainDlg::IsAutoStartOn(), on);
        EXPECT_EQ(plat::sim::registry::GetValueText(kRunKey, L"brimla"),
                  on ? L"sz:" + program : L"");
        EXPECT_EQ(plat::sim::registry::KeyExists(kRecordKey), on);
        if (on) {
            Driver().OnNextMessageBox(
                [](const SOUI::SStringW&, const SOUI::SStringW&) { return IDOK; });
            Main().ToggleAutoStart();
            ASSERT_FALSE(CMainDlg::IsAutoStartOn());
            plat::sim::registry::RemoveKey(kRecordKey);
        }
    }

    bool PushReceived(const std::string& part) {
        for (const std::string& frame : dev->Push().Received())
            if (frame.find(part) != std::string::npos)
                return true;
        return false;
    }

    void Connect() {
        ASSERT_TRUE(Driver().Click(Main(), L"name_main_one_key_IP_btn"));
        ASSERT_TRUE(PumpUntil([this] {
            return Shown(L"name_main_sucess") && g_bConnected != 0 &&
                   Core().GetState() == CONN_STATE_CONNECTED;
        }));
    }

    // Addresses opened in the browser.
    std::vector<SOUI::SStringW> Opened() { return App().GetRecordingUrlOpener().Opened(); }

    std::vector<std::string> menuTexts;
};

TEST_F(MainCommands, MainMenuOpensBesideTheWindowAndRunsItsCommands) {
    const struct {
        UINT id;
        const char* call;
    } cases[] = {{4, "InforLog"}, {5, "InforService"}};
    for (const auto& c : cases) {
        ClearCalls();
        AnswerMenu(c.id);
        ASSERT_TRUE(Driver().Click(Main(), L"name_menu_btn"));
        Driver().PumpIdle();
        EXPECT_TRUE(Called(c.call)) << c.id;
    }
    EXPECT_EQ(menuTexts,
              (std::vector<std::string>{"4 代理日志", "5 服务开启", "6 使用帮助", "1 退出程序"}));
    AnswerMenu(6);
    ASSERT_TRUE(Driver().Click(Main(), L"name_menu_btn"));
    Driver().PumpIdle();
    ASSERT_FALSE(Opened().empty());
    EXPECT_EQ(Opened().back(), GetHelpPageUrl());
    ClearCalls();
    ASSERT_TRUE(Driver().Click(Main(), L"name_AccountCenter_btn"));
    EXPECT_TRUE(Called("InforPage:1"));
}

// Where the desktop's shell cannot be reached (skipped, or its opener failing) or does not
// answer (held, as a hung Explorer), the help page is opened by nothing else: its address shows
// in the address box, to copy. While the shell does not answer the window goes on working.
TEST_F(MainCommands, AHelpPageTheDesktopsShellDoesNotTakeShowsItsAddressToCopy) {
    const std::string failing = ProgramFile("failing-opener");
    std::ofstream(failing) << "#!/bin/sh\nexit 4\n";
    std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
    SOUI::SShellUrlOpener shell(ShowUnopenedUrl, 3000);
    App().SetUrlOpener(&shell);
    const plat::PlatformConfig saved = plat::Config();
    enum class Shell { kSkipped, kFailing, kHeld };
#ifdef _WIN32
    // Windows has no opener to fail: a shell not skipped is Explorer, which would open the page.
    const Shell rows[] = {Shell::kSkipped, Shell::kHeld};
#else
    const Shell rows[] = {Shell::kSkipped, Shell::kFailing, Shell::kHeld};
#endif
    for (const Shell row : rows) {
        SCOPED_TRACE(static_cast<int>(row));
        plat::PlatformConfig config = saved;
        config.skipDesktopShell = row == Shell::kSkipped;
        config.holdDesktopShell = row == Shell::kHeld;
        plat::SetConfig(config);
        // Held, the opener is the failing one too: nothing is started should the shell answer.
        plat::shell::SetOpenerForTest(row == Shell::kSkipped ? L"" : plat::Utf8ToWide(failing));
        SOUI::SStringW shown;
        bool focused = false;
        Driver().OnNextModal(
            [&](SOUI::SHostDialog& box) {
                shown = Driver().GetText(box, L"url_text");
                focused = Driver().Find(box, L"url_text")->IsFocused();
                box.EndDialog(IDOK);
            },
            L"LAYOUT:XML_URLBOX");
        AnswerMenu(6);
        ASSERT_TRUE(Driver().Click(Main(), L"name_menu_btn"));
        if (row == Shell::kHeld) {
            ClearCalls();
            AnswerMenu(4);
            ASSERT_TRUE(Driver().Click(Main(), L"name_menu_btn"));
            Driver().PumpIdle();
            EXPECT_TRUE(Called("InforLog"));
            EXPECT_TRUE(shown.IsEmpty());
        }
        ASSERT_TRUE(PumpUntil([&shown] { return !shown.IsEmpty(); }));
        EXPECT_EQ(shown, GetHelpPageUrl());
        EXPECT_TRUE(focused);
    }
    plat::SetConfig(saved);
    plat::shell::SetOpenerForTest(L"");
    App().SetUrlOpener(nullptr);
    EXPECT_TRUE(Opened().empty());
}

// The exit while the desktop's shell holds the help page: the window ends at once, and the page
// told as not taken after that shows no box (the exit's waits would run it and wait for the
// user).
TEST_F(MainCommands, ExitWhileTheDesktopsShellHoldsAPageShowsNoBox) {
    const std::string failing = ProgramFile("failing-opener");
    std::ofstream(failing) << "#!/bin/sh\nexit 4\n";
    std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
    plat::shell::SetOpenerForTest(plat::Utf8ToWide(failing));
    bool told = false;
    SOUI::SShellUrlOpener shell(
        [&told](const SOUI::SStringW& url, plat::DWORD error) {
            told = true;
            ShowUnopenedUrl(url, error);
        },
        500);
    App().SetUrlOpener(&shell);
    const plat::PlatformConfig saved = plat::Config();
    plat::PlatformConfig held = saved;
    held.holdDesktopShell = true;
    plat::SetConfig(held);
    bool boxShown = false;
    const uint64_t hook = Driver().OnNextModal(
        [&boxShown](SOUI::SHostDialog& box) {
            boxShown = true;
            box.EndDialog(IDOK);
        },
        L"LAYOUT:XML_URLBOX");
    AnswerMenu(6);
    ASSERT_TRUE(Driver().Click(Main(), L"name_menu_btn"));
    AnswerMenu(1);
    ASSERT_TRUE(Driver().Click(Main(), L"name_menu_btn"));
    Driver().PumpIdle();
    EXPECT_FALSE(Main().IsWindow());
    EXPECT_TRUE(PumpUntil([&told] { return told; }));
    Driver().PumpIdle();
    EXPECT_FALSE(boxShown);
    App().RemoveModalHook(hook);
    plat::SetConfig(saved);
    plat::shell::SetOpenerForTest(L"");
    App().SetUrlOpener(nullptr);
}

// One hand-over to the desktop's shell at a time: a page asked for while the shell still holds
// the last one (a hung Explorer) is not handed over behind it, and its address shows at once,
// not after the wait for the shell's answer.
TEST_F(MainCommands, APageAskedForWhileTheShellHoldsOneShowsItsAddressAtOnce) {
    // Should the shell answer, nothing is opened (Linux; on Windows the held page is given up
    // on before the hold ends, so it never reaches the shell).
    const std::string failing = ProgramFile("failing-opener");
    std::ofstream(failing) << "#!/bin/sh\nexit 4\n";
    std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
    plat::shell::SetOpenerForTest(plat::Utf8ToWide(failing));
    SOUI::SShellUrlOpener shell(ShowUnopenedUrl, 2000);
    App().SetUrlOpener(&shell);
    const plat::PlatformConfig saved = plat::Config();
    plat::PlatformConfig held = saved;
    held.holdDesktopShell = true;
    plat::SetConfig(held);
    std::vector<SOUI::SStringW> shown;
    for (int box = 0; box < 2; ++box) {
        Driver().OnNextModal(
            [&](SOUI::SHostDialog& dialog) {
                shown.push_back(Driver().GetText(dialog, L"url_text"));
                dialog.EndDialog(IDOK);
            },
            L"LAYOUT:XML_URLBOX");
    }
    const auto has = [&shown](const SOUI::SStringW& url) {
        return std::find(shown.begin(), shown.end(), url) != shown.end();
    };

    AnswerMenu(6);
    ASSERT_TRUE(Driver().Click(Main(), L"name_menu_btn"));
    // The service chat, while the shell holds the help page.
    ASSERT_TRUE(Driver().Click(Main(), L"btn_username"));
    ASSERT_TRUE(Driver().Click(*Main().GetUserNameMenu(), L"btn_kefu"));
    Driver().PumpIdle();
    EXPECT_TRUE(has(Core().GetServiceChatUrl()));

    // The help page is given up on after its wait; the hold then ends.
    ASSERT_TRUE(PumpUntil([&] { return has(GetHelpPageUrl()); }));
    EXPECT_EQ(shown.size(), 2u);
    plat::SetConfig(saved);
    plat::shell::SetOpenerForTest(L"");
    App().SetUrlOpener(nullptr);
}

TEST_F(MainCommands, CloseHidesToTheTrayAndTheTrayBringsTheWindowBack) {
    ASSERT_TRUE(Driver().Click(Main(), L"btn_close"));
    EXPECT_FALSE(Main().IsWindowVisible());
    EXPECT_TRUE(App().GetTray().HasIcon(Main().GetHostHwnd(), CMainDlg::kTrayIconId));
    // The tray menu's "显示窗口".
    AnswerMenu(2);
    ASSERT_TRUE(Driver().TrayClick(Main().GetHostHwnd(), CMainDlg::kTrayIconId, true));
    Driver().PumpIdle();
    EXPECT_EQ(menuTexts, (std::vector<std::string>{"3 切换用户", "2 显示窗口", "1 退出"}));
    EXPECT_TRUE(Main().IsWindowVisible());
    // WM_CLOSE hides too; a left click on the icon restores.
    Main().SendMessage(WM_CLOSE);
    EXPECT_FALSE(Main().IsWindowVisible());
    ASSERT_TRUE(Driver().TrayClick(Main().GetHostHwnd(), CMainDlg::kTrayIconId, false));
    Driver().PumpIdle();
    EXPECT_TRUE(Main().IsWindowVisible());
    EXPECT_FALSE(Main().IsIconic());
}

// A display's notification area, running or not, as the kit's X11 tray presents icons.
class FakeTrayManager : public SOUI::ITrayPresenter {
public:
    bool IsAvailable() override { return running; }
    void ShowIcon(HWND, UINT) override {}
    void RemoveIcon(HWND, UINT) override {}
    bool running = false;
};

class MainCloseToTray : public MainCommands {
protected:
    void SetUp() override {
        MainCommands::SetUp();
        App().GetTray().SetPresenter(&manager);
    }
    void TearDown() override {
        App().GetTray().SetPresenter(nullptr);
        MainCommands::TearDown();
    }
    FakeTrayManager manager;
};

TEST_F(MainCloseToTray, HidesWhereATrayManagerRunsElseOnlyMinimises) {
    const HWND hwnd = Main().GetHostHwnd();
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "tray manager running" : "no tray manager");
        manager.running = running;
        for (const bool byMessage : {false, true}) {
            Main().ShowWindow(SW_SHOWNORMAL);
            if (byMessage)
                Main().SendMessage(WM_CLOSE);
            else
                ASSERT_TRUE(Driver().Click(Main(), L"btn_close"));
            EXPECT_TRUE(Main().IsIconic());
            EXPECT_EQ(Main().IsWindowVisible(), !running);
        }
        if (!running)
            continue;
        // A left click on the icon brings the window back, as does the menu's "显示窗口".
        ASSERT_TRUE(Driver().TrayClick(hwnd, CMainDlg::kTrayIconId, false));
        Driver().PumpIdle();
        EXPECT_TRUE(Main().IsWindowVisible());
        EXPECT_FALSE(Main().IsIconic());
        Main().SendMessage(WM_CLOSE);
        AnswerMenu(2);
        ASSERT_TRUE(Driver().TrayClick(hwnd, CMainDlg::kTrayIconId, true));
        Driver().PumpIdle();
        EXPECT_TRUE(Main().IsWindowVisible());
        EXPECT_FALSE(Main().IsIconic());
    }
}

TEST_F(MainCommands, StartWithWindowsShowsWhatTheSystemHolds) {
    RecordInstallLocation(plat::fs::ExeDir());
    const std::wstring path = InstalledHere();
    std::vector<std::string> boxes;
    auto answer = [this, &boxes] {
        Driver().OnNextMessageBox([&boxes](const SOUI::SStringW& text, const SOUI::SStringW&) {
            boxes.push_back(plat::WideToUtf8(text.str()));
            return IDOK;
        });
    };
    // A value of another program's path is replaced: the first press enables.
    plat::sim::registry::SetString(kRunKey, L"brimla", L"C:\\other.exe");
    answer();
    Main().ToggleAutoStart();
    EXPECT_EQ(plat::sim::registry::GetValueText(kRunKey, L"brimla"), L"sz:" + path);
    EXPECT_EQ(g_bAutoStartOn.load(), 1);
    EXPECT_TRUE(CMainDlg::IsAutoStartOn());
    // What it registered is recorded for the uninstaller.
    EXPECT_EQ(plat::sim::registry::GetValueText(kRecordKey, std::wstring(kRunKey) + L"\\brimla"),
              L"sz:");
    answer();
    Main().ToggleAutoStart();
    EXPECT_EQ(plat::sim::registry::GetValueText(kRunKey, L"brimla"), L"");
    EXPECT_EQ(g_bAutoStartOn.load(), 0);
    // A refused write says so and leaves the state off.
    plat::sim::registry::Deny(kRunKey, true);
    answer();
    Main().ToggleAutoStart();
    plat::sim::registry::Deny(kRunKey, false);
    EXPECT_EQ(g_bAutoStartOn.load(), 0);
    // A start an earlier run registered: the press turns it off.
    plat::sim::registry::SetString(kRunKey, L"brimla", path);
    answer();
    Main().ToggleAutoStart();
    EXPECT_EQ(plat::sim::registry::GetValueText(kRunKey, L"brimla"), L"");
    EXPECT_EQ(boxes, (std::vector<std::string>{"开启", "取消", "开启失败", "取消"}));
}

TEST_F(MainCommands, StartWithWindowsOnlyForADesktopUserWhoCanElevate) {
    RecordInstallLocation(plat::fs::ExeDir());
    // The desktop user's token: a start at log-on runs the program only with an administrator's
    // token at that user's highest rights.
    using plat::sim::kSidAdministrators;
    using plat::sim::kSidBackupOperators;
    using plat::sim::kSidUsers;
    const struct {
        const char* name;
        plat::sim::DesktopToken token;
        bool on;
    } cases[] = {
        {"a standard user", {"default", {kSidUsers}}, false},
        {"an administrator with UAC off", {"default", {kSidAdministrators, kSidUsers}}, true},
        {"an administrator's split token", {"limited", {kSidUsers}, {kSidAdministrators}}, true},
        {"a Backup Operator's split token", {"limited", {kSidUsers}, {kSidBackupOperators}}, false},
        {"an administrator's elevated token", {"full", {kSidAdministrators}, {kSidUsers}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::sim::SetDesktopUser(c.token);
        EXPECT_EQ(PressAutoStart(), c.on ? "开启" : "当前用户没有管理员权限,不能随系统启动");
        ExpectRegisteredThenTurnOff(c.on ? InstalledHere() : L"");
    }
}

// The log-on task starts its program with highest rights, whatever stands at its path then:
// it is registered only for the installed program, whose folder (by final path) is the one the
// installer recorded, and it names the program in the recorded folder, never the path this run
// was started through (a link a standard user may point elsewhere later). A copy run from
// elsewhere is refused with its message and registers nothing; unticking stays possible.
TEST_F(MainCommands, StartWithWindowsOnlyForTheInstalledProgram) {
    const testsupport::TempDir elsewhere;
    std::filesystem::create_directory_symlink(plat::WideToUtf8(plat::fs::ExeDir()),
                                              elsewhere.file("linked"));
    const std::wstring linked = plat::Utf8ToWide(elsewhere.file("linked"));
    const struct {
        const char* name;
        std::wstring recorded;    // "": none
        std::wstring startedAs;   // the program's path this run: "" its own
        std::wstring registered;  // "": refused
    } cases[] = {
        {"no install recorded", L"", L"", L""},
        {"installed elsewhere", plat::Utf8ToWide(elsewhere.str()), L"", L""},
        {"installed in a folder that is gone", plat::Utf8ToWide(elsewhere.file("gone")), L"", L""},
        {"installed here, recorded through a link", linked, L"",
         linked + L"/" + kInstalledProgramFile},
        {"installed here", plat::fs::ExeDir(), L"", InstalledHere()},
        {"installed here, started through a link to it", plat::fs::ExeDir(), linked + L"/Brimla",
         InstalledHere()},
    };
    const std::wstring path = plat::fs::ExePath();
    const plat::PlatformConfig saved = plat::Config();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::sim::registry::RemoveKey(kUninstallKey);
        if (!c.recorded.empty())
            RecordInstallLocation(c.recorded);
        plat::PlatformConfig config = saved;
        if (!c.startedAs.empty())
            config.exePathOverride = plat::WideToUtf8(c.startedAs);
        plat::SetConfig(config);
        EXPECT_EQ(PressAutoStart(),
                  c.registered.empty() ? "当前运行的不是安装的客户端,不能随系统启动" : "开启");
        ExpectRegisteredThenTurnOff(c.registered);
        plat::SetConfig(saved);
    }
    // A start registered before (by the installed program) is turned off from anywhere.
    plat::sim::registry::RemoveKey(kUninstallKey);
    plat::sim::registry::SetString(kRunKey, L"brimla", path);
    Driver().OnNextMessageBox([](const SOUI::SStringW&, const SOUI::SStringW&) { return IDOK; });
    Main().ToggleAutoStart();
    EXPECT_EQ(plat::sim::registry::GetValueText(kRunKey, L"brimla"), L"");
    EXPECT_EQ(g_bAutoStartOn.load(), 0);
}

TEST_F(MainCommands, ExitWhileIdleSaysOfflineLogsOutAndClosesTheWindow) {
    ASSERT_TRUE(PumpUntil([this] { return PushReceived("\"online\""); }));
    AnswerMenu(1);
    ASSERT_TRUE(Driver().Click(Main(), L"name_menu_btn"));
    Driver().PumpIdle();
    EXPECT_FALSE(Main().IsWindow());
    EXPECT_FALSE(Main().IsPushThreadRunning());
    EXPECT_TRUE(PushReceived("\"offline\""));
    EXPECT_TRUE(dev->Log().WaitFor(devserver::kPathLogout, 1, std::chrono::seconds(10)));
}

TEST_F(MainCommands, ExitWhileConnectedAsksAndConfirmingOnlyStopsTheProxy) {
    Connect();
    // Declined: nothing changes.
    Driver().OnNextModal([](SOUI::SHostDialog& tip) { tip.EndDialog(IDCANCEL); }, L"LAYOUT:tipwnd");
    Main().ExitApp();
    EXPECT_TRUE(Main().IsWindow());
    EXPECT_EQ(g_bConnected.load(), 1);
    ASSERT_EQ(Core().GetState(), CONN_STATE_CONNECTED);
    // Confirmed: the countdown runs and the window stays.
    Driver().OnNextModal([](SOUI::SHostDialog& tip) { tip.EndDialog(IDOK); }, L"LAYOUT:tipwnd");
    Main().ExitApp();
    ASSERT_TRUE(PumpUntil([this] { return Text(L"name_main_one_key_IP_btn") == "一键换IP"; }));
    EXPECT_TRUE(Main().IsWindow());
    EXPECT_EQ(g_bConnected.load(), 0);
    EXPECT_TRUE(plat::sim::ras::List().empty() ||
                plat::sim::ras::List().front().state != "connected");
}

// The exit again while the stop of a confirmed exit counts down ("停止代理 3..."): it joins that
// stop rather than starting a forced one, so there is one stop, whose report reaches the
// service before the log-out (a report after it would be refused).
TEST_F(MainCommands, AnExitDuringTheStopsCountdownJoinsTheStopAndReportsItBeforeTheLogOut) {
    Connect();
    Driver().OnNextModal([](SOUI::SHostDialog& tip) { tip.EndDialog(IDOK); }, L"LAYOUT:tipwnd");
    Main().ExitApp();
    // The countdown's next step waits for this thread, which serves no message until the exit.
    ASSERT_TRUE(PumpUntil([this] { return Text(L"name_main_one_key_IP_btn") == "停止代理 3..."; }));
    ASSERT_EQ(Core().RunningStops(), 1);
    Main().ExitApp();  // no prompt: the flag is down
    EXPECT_FALSE(Main().IsWindow());
    ASSERT_TRUE(dev->Log().WaitFor(devserver::kPathLogout, 1, std::chrono::seconds(10)));
    const std::vector<std::string> stopAndLogout = {devserver::kPathConnectingStop,
                                                    devserver::kPathLogout};
    EXPECT_EQ(devserver::PathsAmong(dev->Log().All(), stopAndLogout), stopAndLogout);
    EXPECT_EQ(Core().m_bForcedStop.load(), 0) << "no forced stop beside it";
    EXPECT_EQ(Core().RunningStops(), 0);
}

TEST_F(MainCommands, ExitDuringANodeSwitchStopsTheSwitchAndLogsOut) {
    Connect();
    plat::sim::ras::SetDialDelay(3000);
    ASSERT_TRUE(Driver().Click(Main(), L"name_main_change_IP_btn"));
    ASSERT_TRUE(PumpUntil([this] { return Shown(L"name_main_gif"); }));
    ASSERT_EQ(g_bConnected.load(), 0);
    Main().ExitApp();  // no prompt: the flag is down
    EXPECT_FALSE(Main().IsWindow());
    EXPECT_TRUE(dev->Log().WaitFor(devserver::kPathLogout, 1, std::chrono::seconds(10)));
    EXPECT_EQ(Core().m_bQuitting.load(), 1);
}

// "退出程序" while a long dial runs: every window hides before the exit's first step, the dial
// is hung up rather than waited out, and a second exit that reaches the window during the
// first one's waits does nothing (one offline message, one log-out).
TEST_F(MainCommands, ExitDuringADialHidesAtOnceCutsTheDialAndRunsOnce) {
    ASSERT_TRUE(PumpUntil([this] { return PushReceived("\"online\""); }));
    plat::sim::ras::SetDialDelay(static_cast<int>(testsupport::RealMs(600000)));
    ASSERT_TRUE(Driver().Click(Main(), L"name_main_one_key_IP_btn"));
    ASSERT_TRUE(PumpUntil([] {
        const auto list = plat::sim::ras::List();
        return !list.empty() && list.front().state == "dialling";
    }));

    bool pushOpenAtHide = false;
    bool mainShownAtHide = true;
    std::thread second;
    int hides = 0;
    Children().onHideAll = [&] {
        if (hides++ > 0)
            return;
        pushOpenAtHide = PushIsOpen();
        mainShownAtHide = Main().IsWindowVisible() != FALSE;
        // A second exit, as a worker's call brings it while the first one runs.
        second = std::thread([] { CClientFacade::GetInstance()->ExitApp(); });
    };
    const auto start = std::chrono::steady_clock::now();
    AnswerMenu(1);
    ASSERT_TRUE(Driver().Click(Main(), L"name_menu_btn"));
    Driver().PumpIdle();
    ASSERT_TRUE(second.joinable());
    second.join();
    EXPECT_FALSE(Main().IsWindow());
    EXPECT_EQ(hides, 1);
    EXPECT_TRUE(pushOpenAtHide) << "the windows hid only after the push channel closed";
    EXPECT_FALSE(mainShownAtHide);
    // The dial ends at once (it would take ten minutes).
    ASSERT_TRUE(PumpUntil([] { return plat::sim::ras::List().empty(); }, 30000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    ASSERT_TRUE(dev->Log().WaitFor(devserver::kPathLogout, 1, std::chrono::seconds(10)));
    EXPECT_EQ(dev->Log().To(devserver::kPathLogout).size(), 1u);
    int offline = 0;
    for (const std::string& frame : dev->Push().Received())
        offline += frame.find("\"offline\"") != std::string::npos ? 1 : 0;
    EXPECT_EQ(offline, 1);
}

TEST_F(MainCommands, SwitchUserStartsTheProgramAgainWithChange) {
    // The program file: a script that ends at once.
    WriteProgramFile("Brimla", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(ProgramFile("Brimla"), std::filesystem::perms::owner_all);
    ASSERT_TRUE(PumpUntil([this] { return PushReceived("\"online\""); }));
    int exitCode = 0;
    plat::SetExitHookForTest([&exitCode](int code) { exitCode = code; });
    AnswerMenu(3);
    ASSERT_TRUE(Driver().TrayClick(Main().GetHostHwnd(), CMainDlg::kTrayIconId, true));
    Driver().PumpIdle();
    plat::SetExitHookForTest(nullptr);
    EXPECT_EQ(exitCode, -1);
    EXPECT_FALSE(Main().IsWindow());
    EXPECT_TRUE(PushReceived("\"offline\""));
}

// --- Account menu ------------------------------------------------------------------------------

class AccountMenu : public MainCommands {
protected:
    CUserNameMenu& Menu() { return *Main().GetUserNameMenu(); }
    void PressIn(const wchar_t* name) { ASSERT_TRUE(Driver().Click(Menu(), name)); }
};

TEST_F(AccountMenu, UserNameOpensAndClosesItAndAClickElsewhereCloses) {
    g_strExpireTime = L"2030-01-02 03:04:05";
    ASSERT_TRUE(Driver().Click(Main(), L"btn_username"));
    EXPECT_TRUE(Menu().IsWindowVisible());
    EXPECT_EQ(Driver().GetText(Menu(), L"huiyuan_time"),
              SOUI::SStringW(L"有效期：2030-01-02 03:04:05"));
    EXPECT_EQ(Driver().GetText(Menu(), L"user_name"), SOUI::SStringW(L"demo"));
    ASSERT_TRUE(Driver().Click(Main(), L"btn_username"));
    EXPECT_FALSE(Menu().IsWindowVisible());
    ASSERT_TRUE(Driver().Click(Main(), L"btn_username"));
    ASSERT_TRUE(Menu().IsWindowVisible());
    ClearCalls();
    ASSERT_TRUE(Driver().Click(Main(), L"name_AccountCenter_btn"));
    EXPECT_FALSE(Menu().IsWindowVisible());
    EXPECT_EQ(Menu().m_bShown, 0);
}

TEST_F(AccountMenu, EntriesOpenMemberPagesChatAndExit) {
    const struct {
        const wchar_t* button;
        const char* call;
    } pages[] = {{L"btn_xufei", "MemberPage:0"},
                 {L"bind_phone_btn", "MemberPage:1"},
                 {L"change_password_btn", "MemberPage:2"},
                 {L"pay_rexode_btn", "MemberPage:3"}};
    for (const auto& p : pages) {
        ASSERT_TRUE(Driver().Click(Main(), L"btn_username"));
        ClearCalls();
        PressIn(p.button);
        EXPECT_TRUE(Called(p.call)) << p.call;
        EXPECT_FALSE(Menu().IsWindowVisible());
    }
    ASSERT_TRUE(Driver().Click(Main(), L"btn_username"));
    PressIn(L"btn_kefu");
    ASSERT_FALSE(Opened().empty());
    EXPECT_EQ(Opened().back(), Core().GetServiceChatUrl());
    EXPECT_FALSE(Menu().IsWindowVisible());
    // The log-out while idle ends the program's window.
    ASSERT_TRUE(Driver().Click(Main(), L"btn_username"));
    PressIn(L"exit_login_btn");
    Driver().PumpIdle();
    EXPECT_FALSE(Main().IsWindow());
}

}  // namespace
}  // namespace maintest
