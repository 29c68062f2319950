// The member centre's common part, shared by the modeless window (CMemberCenter) and its modal
// twin (CMemberCenter_pay): plans, pay type and coupon, the order at the payment site with its
// QR code or browser road, the order state, and the deferred thread events that bring the
// requests back onto the UI thread; the bind-phone page and the time-card page, which both
// windows have.
//
// All requests run on the UI thread inside the handlers of the window's own thread events or
// commands. One worker only posts those events: a refresh of the pages (TEvents::Refresh) and
// the user-information and coupon requests (TEvents::Url). It is ended, and the view
// unregistered, before the window is destroyed.
#pragma once

#include <atomic>
#include <vector>

#include "kit/shost_dialog.h"
#include "kit/shost_wnd.h"
#include "platform/thread.h"
#include "service/api_records.h"
#include "ui/member/sms_codes.h"
#include "ui/member/sms_countdown.h"
#include "ui/shell/view/thread_events.h"
#include "ui/shell/view/view_window.h"

enum MemberPage : int {
    MEMBER_PAGE_RENEW = 0,
    MEMBER_PAGE_PHONE = 1,
    MEMBER_PAGE_PASSWORD = 2,
    MEMBER_PAGE_RECORDS = 3,
};

// The digits of a mobile number.
constexpr int kPhoneLength = 11;

// The event classes of each window.
struct MemberCenterEvents {
    using Refresh = EventThread;
    using Url = EventThreadUrl;
    using BindCode = EventThreadCodeMember;
};
struct MemberCenterPayEvents {
    using Refresh = EventThread_pay;
    using Url = EventThreadUrl_pay;
    using BindCode = EventThreadCodeMember_pay;
};

template <class THost, class TEvents>
class TMemberCenterBase : public TViewWindow<THost> {
public:
    static constexpr int kPlanSlots = 4;

    explicit TMemberCenterBase(LPCWSTR layoutKey);
    ~TMemberCenterBase() override;

    int GetID() const override { return VIEW_WINDOW_ID; }

    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) override;
    // The window's events: 1 for one it handled, else 0.
    BOOL OnHandleEvent(SOUI::EventArgs* evt);

    void OnInit();

    // --- deferred work ----------------------------------------------------------------------
    void StartRefreshEvent();
    void StartUrlEvent();
    void RefreshPages();
    bool OnTabChanged(SOUI::EventArgs* evt);
    bool IsWorkerRunning() const { return m_bWorkerRunning.load(); }

    // --- plans and coupon -------------------------------------------------------------------
    void FillPlans();
    void SelectPlan(int index);
    void SelectPayType(int payType);
    void TakeCoupon();
    void CheckCoupon();
    void RefreshUserInfo();

    // --- payment ----------------------------------------------------------------------------
    void CreateOrder();
    void CheckOrder();
    void OnPayAnew();

    // Shows one panel of the purchase page ("select_pay", "pay_infor", "pay_infor_zhfubao",
    // "pay_sucess", "pay_fail") and hides the others.
    void ShowPayPanel(const wchar_t* panel);
    // The tab control's current page (-1 without one).
    int CurrentPage() const;

    const std::vector<ProductInfo>& Products() const { return m_vecProducts; }
    const SOUI::SStringW& GetPrice() const { return m_strPrice; }
    const SOUI::SStringW& GetCoupon() const { return m_strCoupon; }
    const SOUI::SStringW& GetTradeNo() const { return m_strTradeNo; }
    const SOUI::SStringW& GetPayType() const { return m_strPayType; }
    const SOUI::SStringW& GetProductId() const { return m_strProductId; }
    const SOUI::SStringW& GetServerMsg() const { return m_strServerMsg; }

    // --- phone binding ----------------------------------------------------------------------
    void SendBindSmsCode();
    void OnBindCodeTick();
    void BindPhone();
    void ShowBindPhonePage();
    // Hides the error tips of every page (any left button press in the window).
    void HideErrorTips();
    bool IsBindCountdownRunning() const { return m_bindCountdown.IsRunning(); }

    // --- time cards -------------------------------------------------------------------------
    void NewTimeCardCode();
    void RechargeTimeCard();
    bool OnTimeCardKillFocus(SOUI::EventArgs* evt);
    bool OnTimeCardCodeKillFocus(SOUI::EventArgs* evt);
    const SOUI::SStringW& GetCardCodeShown() const { return m_strCardCodeShown; }

protected:
    LRESULT HandleKitMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    // What the close button does after the panels are reset (hide, or end the dialog).
    virtual void FinishClose() = 0;
    // Set-up of the pages beyond the purchase and phone pages (at initialisation).
    virtual void InitMorePages() {}
    // Page sections beyond the purchase and phone pages.
    virtual void RefreshMorePages(int /*current*/) {}
    // Commands beyond the common ones; true when handled.
    virtual bool OnMoreCommand(const SOUI::SStringW& /*name*/) { return false; }
    // Whether the user information is to be refreshed at "pay_anew" besides after an order.
    virtual bool TakeExtraUserInfoRefresh() { return false; }
    // After a recharge the service accepted (true) or refused (false): the modeless window
    // refreshes the user information at once.
    virtual void OnTimeCardResult(bool accepted);
    // Ends the window's own countdowns (before it is destroyed).
    virtual void EndCountdowns() { m_bindCountdown.Stop(); }

    void OnClose();
    SOUI::SWindow* Child(const wchar_t* name) const;
    void SetText(const wchar_t* name, const SOUI::SStringW& text);
    void SetShown(const wchar_t* name, bool shown);
    void EndWorker();
    SOUI::SStringW EditText(const wchar_t* name) const;
    // Sets "enable" of a window (and its children).
    static void SetEnabled(SOUI::SWindow* wnd, bool enabled);
    void ShowMessage(const SOUI::SStringW& text);
    // The text to show for a reply: its own "msg" (kept as the window's last message), or the
    // page's own text when it has none; an earlier reply's text never stands for this one.
    SOUI::SStringW ReplyMessage(const SOUI::SStringW& msg, const wchar_t* fallback);
    // Asks the service for an SMS code for the number and keeps it for the page; false (after
    // the message box of a refusal) when none came.
    bool RequestSmsCode(int page, const SOUI::SStringW& phone);
    // One tick of a code button's countdown: the button counts down while the button's and the
    // number's containers are disabled; true at the last tick, which enables them again.
    bool ShowCountdownTick(const CSmsCountdown& countdown, SOUI::SWindow* buttonBox,
                           SOUI::SWindow* numberBox, const wchar_t* button);
    // The first 4 characters, "***" and the last 4.
    static SOUI::SStringW MaskedPhone(const SOUI::SStringW& phone);

    SOUI::SStringW m_strProductId = L"month_365";
    SOUI::SStringW m_strProductName = L"年卡会员";
    SOUI::SStringW m_strPayType = L"alipay_pc";
    SOUI::SStringW m_strPrice = L"245";
    SOUI::SStringW m_strBasePrice;
    int m_bPageDirty[4] = {1, 1, 1, 1};
    std::vector<ProductInfo> m_vecProducts;
    int m_nPayType = 0;
    int m_nPlan = -1;  // the selected plan that can be ordered; -1: none
    SOUI::SStringW m_strServerMsg;
    SOUI::SStringW m_strTradeNo;
    std::atomic<int> m_bRefreshEvent{0};
    std::atomic<int> m_bUrlEvent{0};
    int m_bUserInfoPending = 0;
    int m_bCouponPending = 0;
    // The code typed and being checked; the checked one, sent with the next order.
    SOUI::SStringW m_strCouponTyped;
    SOUI::SStringW m_strCoupon;

    SOUI::SWindow* m_pTab = nullptr;

    // The SMS codes the service sent, each for its number and page.
    CSmsCodes m_smsCodes;
    SOUI::SStringW m_strBindPhone;  // the number of the last SMS-code request of the phone page
    CSmsCountdown m_bindCountdown;
    // The time-card page's verification code as made, and the copy shown and compared.
    SOUI::SStringW m_strCardCode;
    SOUI::SStringW m_strCardCodeShown;

private:
    void StartWorker();
    plat::DWORD Run();

    std::atomic<bool> m_bWorkerRunning{false};
    std::atomic<bool> m_bClosing{false};
    plat::ThreadHandle m_hWorker;
};

extern template class TMemberCenterBase<SOUI::SHostWnd, MemberCenterEvents>;
extern template class TMemberCenterBase<SOUI::SHostDialog, MemberCenterPayEvents>;

using CMemberCenterBase = TMemberCenterBase<SOUI::SHostWnd, MemberCenterEvents>;
using CMemberCenterPayBase = TMemberCenterBase<SOUI::SHostDialog, MemberCenterPayEvents>;
