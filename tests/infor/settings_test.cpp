// The settings page and the proxy mode: the node-change switches saved and read back, the
// interval never below the minimum, the mode saved when it changes.
#include <gtest/gtest.h>

#include "common/encoded_ini_file.h"
#include "infor_fixture.h"

namespace infor_test {
namespace {

using SOUI::SStringW;

class Settings : public InforTest {
protected:
    void SetUp() override {
        InforTest::SetUp();
        if (HasFatalFailure())
            return;
        OpenWindow();
        dlg->ShowPage(1);
        driver->PumpIdle();
    }
    void Check(const wchar_t* radio) { ASSERT_TRUE(Click(radio)); }
    void SetInterval(const wchar_t* text) {
        dlg->FindChildByName(L"time_change_ip_edit")->SetWindowText(text);
    }
    // Saves; a message box that comes up is answered and its text returned.
    std::wstring Save() {
        std::wstring box;
        const uint64_t answer = driver->OnNextModal(
            [&](SOUI::SHostDialog& d) {
                if (SOUI::SWindow* tip = d.FindChildByName(L"register_tip"))
                    box = tip->GetWindowText().str();
                d.EndDialog(IDOK);
            },
            L"LAYOUT:XML_TIPBOX");
        EXPECT_TRUE(Click(L"save_set_btn"));
        driver->PumpIdle();
        // No box came: the answer would write into this call's gone text at a later box.
        driver->ForgetAnswer(answer);
        return box;
    }
    std::vector<int> Globals() {
        return {g_bIpSwitchOff.load(), g_bTimedIpSwitch.load(), g_bHotkeyIpSwitch.load(),
                g_nIpSwitchInterval.load()};
    }
};

TEST_F(Settings, TimedChangeNeedsMoreThanTenSeconds) {
    struct Case {
        const wchar_t* typed;
        bool accepted;
    };
    for (const Case& c : {Case{L"10", false}, Case{L"0", false}, Case{L"", false},
                          Case{L"abc", false}, Case{L"11", true}}) {
        dlg->ShowPage(1);
        driver->PumpIdle();
        Check(L"time_change_ip");
        SetInterval(c.typed);
        const std::vector<int> before = Globals();
        const std::wstring box = Save();
        if (c.accepted) {
            EXPECT_EQ(box, L"");
            EXPECT_EQ(Globals(), (std::vector<int>{0, 1, 0, 11}));
            EXPECT_FALSE(dlg->IsWindowVisible());
            EXPECT_EQ(dlg->GetAnimations().back().flags, CInforDlg::kSlideOut);
        } else {
            EXPECT_EQ(box, L"时间大于10秒") << std::wstring(c.typed).size();
            EXPECT_EQ(Globals(), before);
            EXPECT_TRUE(dlg->IsWindowVisible());
        }
    }
    // Reopened while the timed change is on: the typed interval stays.
    dlg->ShowPage(1);
    EXPECT_EQ(dlg->GetAnimations().back().flags, CInforDlg::kSlideIn);
    EXPECT_EQ(Text(L"time_change_ip_edit"), L"11");
    EXPECT_TRUE(dlg->FindChildByName(L"time_change_ip")->IsChecked());
    EXPECT_FALSE(dlg->FindChildByName(L"no_set")->IsChecked());
}

TEST_F(Settings, HotkeyAndNoSettingSavedAndReadBack) {
    Check(L"changIP_name");
    EXPECT_EQ(Save(), L"");
    EXPECT_EQ(Globals(), (std::vector<int>{0, 0, 1, 0}));

    dlg->ShowPage(1);
    EXPECT_TRUE(dlg->FindChildByName(L"changIP_name")->IsChecked());
    Check(L"no_set");
    SetInterval(L"30");
    EXPECT_EQ(Save(), L"");
    EXPECT_EQ(Globals(), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(Text(L"time_change_ip_edit"), L"");

    // Opening the page while the timed change is off resets the interval.
    g_nIpSwitchInterval = 25;
    SetInterval(L"25");
    dlg->ShowPage(1);
    EXPECT_EQ(g_nIpSwitchInterval.load(), 0);
    EXPECT_EQ(Text(L"time_change_ip_edit"), L"");
    EXPECT_TRUE(dlg->FindChildByName(L"no_set")->IsChecked());
}

TEST_F(Settings, CloseSlidesOutAndKeepsThePage) {
    Check(L"changIP_name");
    EXPECT_TRUE(ClickShown(L"btn_close_infor"));
    EXPECT_FALSE(dlg->IsWindowVisible());
    const size_t animations = dlg->GetAnimations().size();
    // WM_CLOSE on a hidden window does nothing and never destroys it.
    dlg->SendMessage(WM_CLOSE);
    EXPECT_TRUE(dlg->IsWindow());
    EXPECT_EQ(dlg->GetAnimations().size(), animations);
    // Shown again, the page reads the saved switches: the unsaved choice is gone.
    dlg->ShowPage(1);
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_TRUE(dlg->FindChildByName(L"no_set")->IsChecked());
    EXPECT_FALSE(dlg->FindChildByName(L"changIP_name")->IsChecked());
}

class ProxyMode : public InforTest {};

TEST_F(ProxyMode, StartsAtModeZeroAndSavesEachChange) {
    // A mode saved by an earlier run is replaced by mode 0.
    WriteStoreValue("status", "MODE", L"3");
    Core().GetProxyManage()->LoadMode();
    OpenWindow();
    EXPECT_EQ(StoreValue("status", "MODE"), L"1");
    EXPECT_EQ(Core().GetProxyMode(), 0);
    EXPECT_TRUE(dlg->FindChildByName(L"proxyMode1")->IsChecked());

    ASSERT_TRUE(Click(L"proxyMode3"));
    EXPECT_EQ(Core().GetProxyMode(), 2);
    EXPECT_EQ(Core().GetProxyManage()->GetMode(), 2);
    EXPECT_EQ(StoreValue("status", "MODE"), L"3");
    // The same mode again is saved again.
    WriteStoreValue("status", "MODE", L"marker");
    ASSERT_TRUE(Click(L"proxyMode3"));
    EXPECT_EQ(StoreValue("status", "MODE"), L"3");
    EXPECT_EQ(Core().GetProxyMode(), 2);
    ASSERT_TRUE(Click(L"proxyMode2"));
    EXPECT_EQ(StoreValue("status", "MODE"), L"2");
    EXPECT_TRUE(dlg->FindChildByName(L"proxyMode2")->IsChecked());
    EXPECT_FALSE(dlg->FindChildByName(L"proxyMode3")->IsChecked());
}

}  // namespace
}  // namespace infor_test
