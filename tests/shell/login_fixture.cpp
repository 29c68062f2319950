/*
 * Runs the log-in dialog modally under the window kit. RunLogin creates the dialog and registers a
 * one-shot answer for the login layout. That answer runs the test body inside DoModal's loop and
 * closes the dialog if the body did not end it. Tip and back boxes opened along the way are
 * answered by registered callbacks; their handles are kept so they can be forgotten after each run
 * and at tear-down. The dialog subclass logs every progress message together with the status text
 * of that moment, under a mutex shared with Progress.
 */
#include "login_fixture.h"

#include "common/ini_file.h"
#include "controls_fixture.h"
#include "kit/sdl/ssdl_backend.h"
#include "platform/text.h"
#include "ui/shell/boxes/back_box.h"
#include "ui/shell/boxes/tip_box.h"
#include "ui/shell/view/view_messages.h"

namespace logintest {

using namespace SOUI;

BOOL TestLoginDlg::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp,
                                        LRESULT& lResult) {
    // The base dialog processes the message first, so the status text recorded afterwards is read
    // after that processing.
    const BOOL handled = CLoginDlg::ProcessWindowMessage(hWnd, msg, wp, lp, lResult);
    if (msg == WM_VIEW_UPDATEPROGRESS) {
        SWindow* status = FindChildByName(L"txt_login_infro");
        std::lock_guard<std::mutex> guard(m_progressLock);
        m_progress.push_back(
            {static_cast<int>(wp), status ? status->GetWindowText().str() : std::wstring()});
    }
    return handled;
}

std::vector<TestLoginDlg::Shown> TestLoginDlg::Progress() const {
    std::lock_guard<std::mutex> guard(m_progressLock);
    // Returns a copy taken under the lock, so the caller never holds the lock or a reference into
    // the live list.
    return m_progress;
}

testsupport::WindowKitOptions LoginRoadTest::KitOptions() const {
    testsupport::WindowKitOptions options;
    options.modalWatchdogMs = 30000;  // a dialog nobody answers fails instead of hanging
    return options;
}

void LoginRoadTest::SetUp() {
    WindowTest::SetUp();
    Core();  // stored in the holder before any window
}

void LoginRoadTest::TearDown() {
    ForgetBoxAnswers();
    // The box answers are forgotten first and the dialog is freed before the kit stops.
    dlg.reset();
    WindowTest::TearDown();
}

INT_PTR LoginRoadTest::RunLogin(const std::function<void(TestLoginDlg&)>& body) {
    dlg = std::make_unique<TestLoginDlg>();
    TestLoginDlg* dialog = dlg.get();
    bool bodyRan = false;
    // The callback fires when the next modal built from the login layout starts, so the body runs
    // inside DoModal below. bodyRan and body are captured by reference and outlive it, because
    // DoModal returns before this function does.
    const uint64_t answer = driver->OnNextModal(
        [this, dialog, &body, &bodyRan](SHostDialog&) {
            bodyRan = true;
            driver->PumpIdle();
            body(*dialog);
            // A body that left the dialog open is closed here, which lets DoModal return.
            if (!dialog->Ended())
                dialog->OnClose();
        },
        L"LAYOUT:XML_LOGIN");
    const INT_PTR code = dlg->DoModal(0);
    // An answer left behind would run at the next start, on this dialog once it is freed.
    driver->ForgetAnswer(answer);
    ForgetBoxAnswers();
    EXPECT_TRUE(bodyRan) << "the login dialog ended before the test could look at it";
    return code;
}

void LoginRoadTest::ForgetBoxAnswers() {
    for (const uint64_t answer : m_boxAnswers)
        driver->ForgetAnswer(answer);
    m_boxAnswers.clear();
}

bool LoginRoadTest::PumpUntil(const std::function<bool()>& pred, int realMs) {
    return driver->PumpUntil(pred, static_cast<DWORD>(realMs));
}

void LoginRoadTest::AnswerNextTipBox(BoxSeen* seen) {
    m_boxAnswers.push_back(driver->OnNextModal(
        [seen](SHostDialog& box) {
            auto* tip = dynamic_cast<CTipBox*>(&box);
            seen->shown = true;
            // A value of -1 marks a box that is not a CTipBox.
            seen->kind = tip ? tip->GetKind() : -1;
            if (SWindow* text = box.FindChildByName(L"register_tip"))
                seen->text = text->GetWindowText().str();
            // Ending the box with IDOK lets its modal loop return to the code that opened it.
            box.EndDialog(IDOK);
        },
        L"LAYOUT:XML_TIPBOX"));
}

void LoginRoadTest::AnswerNextBackBox(int code, int* page) {
    m_boxAnswers.push_back(driver->OnNextModal(
        [code, page](SHostDialog& box) {
            // The page is written only if the back box has its tab control; otherwise *page keeps
            // whatever the caller put there.
            if (auto* tab = box.FindChildByName2<STabCtrl>(L"tab_back_main"))
                *page = tab->GetCurSel();
            box.EndDialog(code);
        },
        L"LAYOUT:XML_BACKBOX"));
}

std::wstring LoginRoadTest::Text(CLoginDlg& dialog, const wchar_t* name) {
    return driver->GetText(dialog, name).str();
}

bool LoginRoadTest::Shown(CLoginDlg& dialog, const wchar_t* name) {
    return driver->IsShown(dialog, name);
}

void LoginRoadTest::Type(CLoginDlg& dialog, const wchar_t* name, const wchar_t* text) {
    // EXPECT rather than ASSERT, so a failed typing is reported and the test goes on.
    EXPECT_TRUE(driver->Type(dialog, name, text)) << "cannot type into " << plat::WideToUtf8(name);
}

void LoginRoadTest::Click(CLoginDlg& dialog, const wchar_t* name) {
    EXPECT_TRUE(driver->Click(dialog, name)) << "cannot click " << plat::WideToUtf8(name);
}

void LoginRoadTest::ClickShown(CLoginDlg& dialog, const wchar_t* name) {
    SWindow* wnd = FindShown(dialog, name);
    // A failed ASSERT here returns from this helper only, and the caller carries on.
    ASSERT_NE(wnd, nullptr) << "no shown " << plat::WideToUtf8(name);
    EXPECT_TRUE(driver->ClickWindow(wnd));
}

void LoginRoadTest::SetText(CLoginDlg& dialog, const wchar_t* name, const wchar_t* text) {
    SWindow* wnd = driver->Find(dialog, name);
    ASSERT_NE(wnd, nullptr) << plat::WideToUtf8(name);
    wnd->SetWindowText(text);
}

void LoginRoadTest::WithoutUpdateCheck() {
    // No "update.exe" in the program folder: the check ends at once (state 5).
    ASSERT_FALSE(ProgramFileExists("update.exe"));
}

void LoginRoadTest::AutoOff() {
    CIniFile(L"user.ini").WriteString(L"INFOR", L"auto", L"no");
}

::testing::AssertionResult LooksLike(CKitSetup& kit, const SHostWnd& host,
                                     const std::string& name) {
    // Takes a snapshot of the host's native window through the SDL backend and compares it with
    // the golden image at the default tolerance.
    SAutoRefPtr<SBitmap> shot = kit.Sdl()->Snapshot(host.GetHostHwnd());
    if (!shot)
        return ::testing::AssertionFailure() << "no snapshot";
    return ctrls_test::MatchesGolden(*shot, name);
}

}  // namespace logintest
