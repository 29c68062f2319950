// The program's set of the main window's child windows: the information window, the member
// centre, the off-line windows and the notice pop-up. Built into the program itself, since the
// information window's and the member centre's libraries sit above the shell.
#include <memory>

#include "kit/sapplication.h"
#include "ui/infor/infor_dlg.h"
#include "ui/member/member_center.h"
#include "ui/shell/main/main_children.h"
#include "ui/shell/notice/notice_wnd.h"
#include "ui/shell/offline/offline_wnd.h"

namespace {

// Owns each child window through a unique_ptr that stays null when the window could not be
// created, so every method below checks its pointer first and does nothing for a missing window.
class CProgramChildren : public IMainChildren {
public:
    // Unlike the others, the information window is shown at once; a failed Create drops the object
    // so later calls find null.
    void CreateInforWindow(HWND owner) override {
        m_infor = std::make_unique<CInforDlg>();
        if (!m_infor->Create(owner)) {
            m_infor.reset();
            return;
        }
        // WM_INITDIALOG is sent by hand after Create, so the dialog sets itself up before it is
        // centred and shown.
        m_infor->SendMessage(WM_INITDIALOG, 0, 0);
        m_infor->CenterWindow();
        m_infor->ShowWindow(SW_SHOWNORMAL);
    }
    // The member centre is created before COffLineWnd200, whose callback reaches it through
    // ShowMemberPage; that callback holds a raw this, so it relies on this object outliving the
    // offline window.
    void CreateOtherWindows(HWND owner) override {
        m_member = CreateHidden(std::make_unique<CMemberCenter>(), owner);
        m_offline = CreateHidden(std::make_unique<COffLineWnd>(), owner);
        m_offline200 = CreateHidden(
            std::make_unique<COffLineWnd200>([this](int page) { ShowMemberPage(page); }), owner);
        m_notice = CreateHidden(std::make_unique<CNoticeWnd>(), owner);
    }
    // Destroys each window and resets its pointer; a second call finds only nulls and does
    // nothing.
    void DestroyAll() override {
        Destroy(m_infor);
        Destroy(m_member);
        Destroy(m_offline);
        Destroy(m_offline200);
        Destroy(m_notice);
    }
    // Only hides the windows: the objects stay, so later Show calls still work.
    void HideAll() override {
        Hide(m_infor);
        Hide(m_member);
        Hide(m_offline);
        Hide(m_offline200);
        Hide(m_notice);
    }
    void ShowMemberPage(int page) override {
        if (m_member)
            m_member->ShowPage(page);
    }
    void ShowOffline(HWND owner) override {
        if (m_offline)
            m_offline->ShowOffline(owner);
    }
    void HideOffline() override {
        if (m_offline)
            m_offline->ShowWindow(SW_HIDE);
    }
    void ShowOffline200(HWND owner) override {
        if (m_offline200)
            m_offline200->ShowOffline(owner);
    }
    // Moves the information window and keeps its current width and height.
    void MoveInfor(int x, int y) override {
        if (!m_infor)
            return;
        const SOUI::CRect rc = m_infor->GetWindowRect();
        m_infor->MoveWindow(x, y, rc.Width(), rc.Height(), TRUE);
    }
    // Returns an empty size when there is no information window.
    SOUI::CSize InforSize() const override {
        return m_infor ? m_infor->GetWindowRect().Size() : SOUI::CSize();
    }
    bool IsInforVisible() const override { return m_infor && m_infor->IsWindowVisible(); }
    void ShowInforPage(int page) override {
        if (m_infor)
            m_infor->ShowPage(page);
    }
    void HideInfor() override {
        if (m_infor)
            m_infor->SlideOut();
    }
    void ShowInforLog() override {
        if (!m_infor)
            return;
        // ShowLog is called before the switch to page 2.
        m_infor->ShowLog();
        m_infor->ShowPage(2);
    }
    // Goes through ShowInforPage, so the null check applies here too.
    void ShowInforService() override { ShowInforPage(3); }

private:
    // Created with the owner, initialised, centred and hidden; null when it cannot be created.
    template <class T>
    static std::unique_ptr<T> CreateHidden(std::unique_ptr<T> wnd, HWND owner) {
        // On failure the object is freed along with the discarded pointer, and the caller stores
        // null.
        if (!wnd->Create(owner))
            return nullptr;
        wnd->SendMessage(WM_INITDIALOG, 0, 0);
        wnd->CenterWindow();
        wnd->ShowWindow(SW_HIDE);
        return wnd;
    }
    template <class T>
    static void Hide(const std::unique_ptr<T>& wnd) {
        if (wnd && wnd->IsWindow())
            wnd->ShowWindow(SW_HIDE);
    }
    template <class T>
    static void Destroy(std::unique_ptr<T>& wnd) {
        if (wnd && wnd->IsWindow())
            wnd->DestroyWindow();
        // The pointer is reset even when the window handle is already gone, so the object is freed
        // either way.
        wnd.reset();
    }

    std::unique_ptr<CInforDlg> m_infor;
    std::unique_ptr<CMemberCenter> m_member;
    std::unique_ptr<COffLineWnd> m_offline;
    std::unique_ptr<COffLineWnd200> m_offline200;
    std::unique_ptr<CNoticeWnd> m_notice;
};

}  // namespace

// Must run before the main dialog is built; the program's entry calls it just before constructing
// CMainDlg, and the factory makes a new CProgramChildren on each call.
void InstallProgramChildren() {
    SetMainChildrenFactory([] { return std::make_unique<CProgramChildren>(); });
}
