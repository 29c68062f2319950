// Set-up of the login-road tests: the controller against a devserver with the platform
// simulation (CoreTest), and the kit as the program sets it up on SDL's offscreen driver with
// a fake clock, so the program's windows run for real and can be photographed.
//
//   INT_PTR code = RunLogin([&](CLoginDlg& dlg) {
//       Type(dlg, L"login_password", L"demo1234");
//       ...
//   });
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/shell/login/login_dlg.h"
#include "window_support/window_kit.h"

namespace logintest {

// The dialog with a look at whether its modal loop was told to end, and a record of the update
// progress codes it was sent with the status line each one left.
class TestLoginDlg : public CLoginDlg {
public:
    bool Ended() const { return m_bEnded; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) override;

    struct Shown {
        int code;
        std::wstring status;
    };
    std::vector<Shown> Progress() const;

private:
    mutable std::mutex m_progressLock;
    std::vector<Shown> m_progress;
};

class LoginRoadTest : public testsupport::WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;
    testsupport::WindowKitOptions KitOptions() const override;

    // Runs a new login dialog modally; body runs inside its loop once it is up (after the
    // initialisation). The dialog is closed after body unless it ended already. Returns how
    // the dialog ended. A dialog that ends before body could run fails the test. Box answers
    // queued for the run and not taken are dropped at its end.
    INT_PTR RunLogin(const std::function<void(TestLoginDlg&)>& body);

    // Pumps until the predicate holds (real time); false on time-out.
    bool PumpUntil(const std::function<bool()>& pred, int realMs = testsupport::kWaitMs);
    // Answers the next message box of the program (CTipBox) from inside fn, which gets the
    // box's kind and text; the box then ends with 1. Returns what was seen through *seen.
    struct BoxSeen {
        int kind = -1;
        std::wstring text;
        bool shown = false;
    };
    void AnswerNextTipBox(BoxSeen* seen);
    // Answers the next back box with OK (1) or cancel (2); its page lands in *page.
    void AnswerNextBackBox(int code, int* page);

    std::wstring Text(CLoginDlg& dlg, const wchar_t* name);
    bool Shown(CLoginDlg& dlg, const wchar_t* name);
    void Type(CLoginDlg& dlg, const wchar_t* name, const wchar_t* text);
    void Click(CLoginDlg& dlg, const wchar_t* name);
    // Clicks the one shown of the controls with that name (pages repeat names).
    void ClickShown(CLoginDlg& dlg, const wchar_t* name);
    void SetText(CLoginDlg& dlg, const wchar_t* name, const wchar_t* text);

    // Marks the start as one whose update check finds "update.exe" missing (fast, offline).
    void WithoutUpdateCheck();
    // Writes user.ini [INFOR] "auto" = "no".
    void AutoOff();

    std::unique_ptr<TestLoginDlg> dlg;

private:
    // Drops the answers of AnswerNext... that no box took.
    void ForgetBoxAnswers();
    std::vector<uint64_t> m_boxAnswers;
};

// Compares with tests/shell/golden/<name> (BRIMLA_UPDATE_GOLDEN=1 writes it).
::testing::AssertionResult LooksLike(CKitSetup& kit, const SOUI::SHostWnd& host,
                                     const std::string& name);

}  // namespace logintest
