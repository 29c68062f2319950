// CMemberCenter: the member centre ("LAYOUT:XML_MEMBER", 850 x 530): plans and payment, time
// cards, phone binding, password change and pay records on the pages of "tab_MemberCenter".
// The main window creates it hidden and keeps it for its life; closing only hides it.
//
//   auto member = std::make_unique<CMemberCenter>();
//   member->Create(mainHwnd);
//   member->SendMessage(WM_INITDIALOG);   // registers the view, starts the first refresh
//   member->ShowPage(MEMBER_PAGE_RENEW);
#pragma once

#include <vector>

#include "kit/snotify_center.h"
#include "ui/member/member_center_base.h"

class CPayRecordsManage;

enum PayStatusFilter : int {
    PAY_STATUS_ALL = 1,
    PAY_STATUS_UNPAID = 2,
    PAY_STATUS_PAID = 3,
};

class CMemberCenter : public TMemberCenterBase<SOUI::SHostWnd, MemberCenterEvents>,
                      public SOUI::TAutoEventMapReg<CMemberCenter> {
public:
    static constexpr int PAY_RECORDS_PER_PAGE = 7;

    CMemberCenter();
    ~CMemberCenter() override;

    BOOL _HandleEvent(SOUI::EventArgs* evt) override;

    // Selects the page and, when the window is hidden, slides it in and brings it forward.
    void ShowPage(int page);

    // --- password change --------------------------------------------------------------------
    void SendPasswordSmsCode();
    void OnPasswordCodeTick();
    void ChangePassword();
    bool IsPasswordCountdownRunning() const { return m_passwordCountdown.IsRunning(); }

    // --- pay records ------------------------------------------------------------------------
    // Fetches the records when asked (m_bFetchRecords), then shows page 1 of the filter.
    void LoadPayRecords();
    void NextPayRecordsPage();
    void PrevPayRecordsPage();
    // A row of the status combo chosen: another filter shows page 1 of it (no request).
    void OnStatusChosen(int row);
    void CopyToClipboard(const SOUI::SStringW& text);

    const std::vector<SOUI::SStringW>& StatusRows() const { return m_vecStatusRows; }
    const std::vector<OrderInfo>& PageRecords() const { return m_vecPageRecords; }
    int GetPage() const { return m_nPage; }
    int GetPageCount() const { return m_nPageCount; }

protected:
    void FinishClose() override;
    void InitMorePages() override;
    void RefreshMorePages(int current) override;
    bool OnMoreCommand(const SOUI::SStringW& name) override;
    void EndCountdowns() override;

private:
    // The password page's own window of a name the bind-phone page also has.
    SOUI::SWindow* PasswordPageChild(const wchar_t* name) const;
    // Shows the records from the page's first index and the page label.
    void ShowRecordsPage();

    // Password change.
    SOUI::SStringW m_strNewPassword;
    SOUI::SStringW m_strPasswordCode;
    CSmsCountdown m_passwordCountdown;

    // Pay records.
    int m_nPageFirst = 0;
    int m_nRecordCount = 0;
    int m_nPage = 0;
    int m_nPageCount = 0;
    std::vector<OrderInfo> m_vecPageRecords;
    std::vector<OrderInfo> m_vecAllRecords;
    std::vector<OrderInfo> m_vecUnpaidRecords;
    std::vector<OrderInfo> m_vecPaidRecords;
    std::vector<OrderInfo> m_vecFilteredRecords;
    std::vector<SOUI::SStringW> m_vecStatusRows;
    SOUI::SStringW m_strStatusFilterText = L"状态";
    int m_bFetchRecords = 1;
    int m_nStatusFilter = PAY_STATUS_ALL;
    CPayRecordsManage* m_pRecordsAdapter = nullptr;  // held by the list view
};
