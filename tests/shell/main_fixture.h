// Set-up of the main-window tests: the controller against the devserver (logged in as the demo
// user), the kit as the program sets it up on SDL's offscreen driver with a fake clock, a
// recording set of child windows, and the main window built, initialised, centred and shown
// as the entry does it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/shell/main/main_children.h"
#include "ui/shell/main/main_dlg.h"
#include "ui/shell/view/view_messages.h"
#include "window_support/window_kit.h"

namespace maintest {

// The child windows' calls, as "Op" or "Op:arg".
class RecordingChildren : public IMainChildren {
public:
    RecordingChildren(std::shared_ptr<std::vector<std::string>> calls,
                      std::shared_ptr<SOUI::CRect> infor)
        : m_calls(std::move(calls)), m_infor(std::move(infor)) {}
    void CreateInforWindow(HWND) override { Add("CreateInfor"); }
    void CreateOtherWindows(HWND) override { Add("CreateOthers"); }
    void DestroyAll() override { Add("DestroyAll"); }
    void HideAll() override {
        inforVisible = false;
        Add("HideAll");
        if (onHideAll)
            onHideAll();
    }
    void MoveInfor(int x, int y) override {
        Add("MoveInfor:" + std::to_string(x) + "," + std::to_string(y));
        m_infor->MoveToXY(x, y);
    }
    SOUI::CSize InforSize() const override { return m_infor->Size(); }
    bool IsInforVisible() const override { return inforVisible; }
    void ShowInforPage(int page) override {
        inforVisible = true;
        Add("InforPage:" + std::to_string(page));
    }
    void HideInfor() override {
        inforVisible = false;
        Add("HideInfor");
    }
    void ShowInforLog() override { Add("InforLog"); }
    void ShowInforService() override { Add("InforService"); }
    void ShowMemberPage(int page) override { Add("MemberPage:" + std::to_string(page)); }
    void ShowOffline(HWND) override { Add("Offline"); }
    void HideOffline() override { Add("HideOffline"); }
    void ShowOffline200(HWND) override { Add("Offline200"); }

    bool inforVisible = true;
    std::function<void()> onHideAll;  // runs inside HideAll (tests of the exit)

private:
    void Add(std::string call) { m_calls->push_back(std::move(call)); }
    std::shared_ptr<std::vector<std::string>> m_calls;
    std::shared_ptr<SOUI::CRect> m_infor;  // where the information window was moved to
};

class MainDlgTest : public testsupport::WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Offscreen raster (screenshots) by default; headless where menus and boxes are answered
    // by the driver.
    virtual KitSetupOptions::Display KitDisplay() const {
        return KitSetupOptions::Display::kOffscreen;
    }
    testsupport::WindowKitOptions KitOptions() const override;

    // Logs in as the demo user (the login dialog's part included).
    void LogIn(const wchar_t* user = L"demo");
    // Builds the main window as the entry does.
    void OpenMain();
    // Destroys the main window; its workers (the push channel's, which reads the user's name)
    // end with it.
    void CloseMain() { m_main.reset(); }
    CMainDlg& Main() { return *m_main; }
    SOUI::SUiDriver& Driver() { return *driver; }
    SOUI::SApplication& App() { return *app; }
    CKitSetup& Kit() { return *kit; }

    // One connection event, as a worker's view call brings it.
    void Event(int code, intptr_t value = 0) {
        Main().SendMessage(WM_VIEW_CONNECTION, static_cast<WPARAM>(code), value);
    }
    bool Shown(const wchar_t* name) { return Driver().IsShown(Main(), name); }
    std::string Text(const wchar_t* name);
    std::string Attr(const wchar_t* name, const wchar_t* attr);
    // A colour attribute in lower case.
    std::string Colour(const wchar_t* name);
    std::vector<std::string> ChildCalls() const { return *m_calls; }
    RecordingChildren& Children() { return dynamic_cast<RecordingChildren&>(Main().Children()); }
    bool Called(const std::string& call) const;
    void ClearCalls() { m_calls->clear(); }
    // The information window as the recording set has it: empty (no size given) by default.
    SOUI::CRect& InforRect() { return *m_infor; }
    // Pumps until pred holds (real time).
    bool PumpUntil(const std::function<bool()>& pred, DWORD ms = testsupport::kWaitMs) {
        return Driver().PumpUntil(pred, ms);
    }
    // Whether the program log buffer holds a line with the text.
    static bool Logged(const wchar_t* text);

    ProxyNode node;

private:
    std::shared_ptr<std::vector<std::string>> m_calls =
        std::make_shared<std::vector<std::string>>();
    std::shared_ptr<SOUI::CRect> m_infor = std::make_shared<SOUI::CRect>();
    std::unique_ptr<CMainDlg> m_main;
};

}  // namespace maintest
