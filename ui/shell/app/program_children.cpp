// The program's set of the main window's child windows: the information window; the windows
// still to come (member centre, off-line windows, notice pop-up) keep the empty defaults.
// Built into the program itself, since the information window's library sits above the shell.
#include <memory>

#include "kit/sapplication.h"
#include "ui/infor/infor_dlg.h"
#include "ui/shell/main/main_children.h"

namespace {

class CProgramChildren : public IMainChildren {
public:
    void CreateInforWindow(HWND owner) override {
        m_infor = std::make_unique<CInforDlg>();
        if (!m_infor->Create(owner)) {
            m_infor.reset();
            return;
        }
        m_infor->SendMessage(WM_INITDIALOG, 0, 0);
        m_infor->CenterWindow();
        m_infor->ShowWindow(SW_SHOWNORMAL);
    }
    void DestroyAll() override {
        if (m_infor && m_infor->IsWindow())
            m_infor->DestroyWindow();
        m_infor.reset();
    }
    void MoveInfor(int x, int y) override {
        if (!m_infor)
            return;
        const SOUI::CRect rc = m_infor->GetWindowRect();
        m_infor->MoveWindow(x, y, rc.Width(), rc.Height(), TRUE);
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
        m_infor->ShowLog();
        m_infor->ShowPage(2);
    }
    void ShowInforService() override { ShowInforPage(3); }

private:
    std::unique_ptr<CInforDlg> m_infor;
};

}  // namespace

void InstallProgramChildren() {
    SetMainChildrenFactory([] { return std::make_unique<CProgramChildren>(); });
}
