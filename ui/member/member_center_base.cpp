/*
 * Holds the member-centre logic both windows share: plans and price, coupon, order and payment
 * check, the phone page, and a worker that turns flags into events. OnInit, run on WM_INITDIALOG,
 * marks every page dirty and starts a Refresh event. OnHandleEvent answers Refresh by refreshing
 * pages and Url by running the deferred user-info and coupon requests. EVT_CMD names map to the
 * plan, pay, coupon and phone methods, and the rest go to OnMoreCommand. EndWorker, from
 * WM_DESTROY or the destructor, stops the worker and the countdowns.
 */
#include "ui/member/member_center_base.h"

#include <cwchar>

#include "common/masked_logger.h"
#include "common/user_state.h"
#include "core/client_facade.h"
#include "core/open_url.h"
#include "core/worker_set.h"
#include "kit/sbuttons.h"
#include "kit/smessage_box.h"
#include "kit/smessage_loop.h"
#include "kit/stab_ctrl.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "service/http_transport.h"
#include "service/reply_parsers.h"
#include "ui/member/coupon_price.h"
#include "ui/member/money_text.h"
#include "ui/member/qr_ctrl.h"
#include "ui/shell/boxes/tip_box.h"

using namespace SOUI;

namespace {

// How long the window's destruction waits for its worker (it only posts events).
constexpr DWORD kWorkerEndMs = 5000;
// The worker's thread name (the log and debuggers show it).
constexpr wchar_t kWorkerName[] = L"MemberCentreThread";

// Parallel tables indexed by plan slot: the radio, the word that prefixes its text windows ("year"
// gives "year_money"), and its badge.
const wchar_t* const kPlanRadios[] = {L"radio2_1", L"radio2_2", L"radio2_3", L"radio2_4"};
const wchar_t* const kPlanWords[] = {L"year", L"halfyear", L"season", L"day"};
const wchar_t* const kBadges[] = {L"hot_ssl1", L"hot_ssl2", L"hot_ssl3", L"hot_ssl4"};
// ShowPayPanel shows one of these and hides the others.
const wchar_t* const kPayPanels[] = {L"select_pay", L"pay_infor", L"pay_infor_zhfubao",
                                     L"pay_sucess", L"pay_fail"};

// A plan the service did not send (the controller's stand-in after a failed request) has no
// price for either pay type and cannot be ordered.
bool IsPlaceholder(const ProductInfo& p) {
    return p.alipay_price.IsEmpty() && p.wechat_price.IsEmpty();
}

SStringW PlanText(const wchar_t* word, const wchar_t* suffix) {
    return SStringW(word) + L"_" + suffix;
}

}  // namespace

template <class THost, class TEvents>
TMemberCenterBase<THost, TEvents>::TMemberCenterBase(LPCWSTR layoutKey)
    : TViewWindow<THost>(layoutKey, 0) {}

template <class THost, class TEvents>
TMemberCenterBase<THost, TEvents>::~TMemberCenterBase() {
    // EndWorker also runs on WM_DESTROY. A second run finds no worker handle left to wait for.
    EndWorker();
}

template <class THost, class TEvents>
SWindow* TMemberCenterBase<THost, TEvents>::Child(const wchar_t* name) const {
    return this->FindChildByName(name);
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::SetText(const wchar_t* name, const SStringW& text) {
    if (SWindow* wnd = Child(name))
        wnd->SetWindowText(text.c_str());
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::SetShown(const wchar_t* name, bool shown) {
    if (SWindow* wnd = Child(name))
        wnd->SetVisible(shown ? TRUE : FALSE, TRUE);
}

template <class THost, class TEvents>
SStringW TMemberCenterBase<THost, TEvents>::EditText(const wchar_t* name) const {
    SWindow* wnd = Child(name);
    return wnd ? wnd->GetWindowText() : SStringW();
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::SetEnabled(SWindow* wnd, bool enabled) {
    if (wnd)
        wnd->EnableWindow(enabled ? TRUE : FALSE, TRUE);
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::ShowMessage(const SStringW& text) {
    CTipBox box(TIPBOX_MESSAGE, text);
    box.DoModal(0);
}

template <class THost, class TEvents>
SStringW TMemberCenterBase<THost, TEvents>::ReplyMessage(const SStringW& msg,
                                                         const wchar_t* fallback) {
    // An empty service message gives the fallback and leaves m_strServerMsg alone. A non-empty one
    // is also stored there.
    if (msg.IsEmpty())
        return fallback;
    m_strServerMsg = msg;
    return msg;
}

template <class THost, class TEvents>
SStringW TMemberCenterBase<THost, TEvents>::MaskedPhone(const SStringW& phone) {
    // "12345678901" becomes "1234***8901". Under four characters, the whole number shows on both
    // sides.
    const int head = phone.GetLength() < 4 ? phone.GetLength() : 4;
    return phone.Left(head) + L"***" + phone.Right(head);
}

template <class THost, class TEvents>
int TMemberCenterBase<THost, TEvents>::CurrentPage() const {
    auto* tab = sobj_cast<STabCtrl>(m_pTab);
    // Returns -1 without a tab control, which OnTabChanged ignores.
    return tab ? tab->GetCurSel() : -1;
}

// --- messages and events -------------------------------------------------------------------

template <class THost, class TEvents>
BOOL TMemberCenterBase<THost, TEvents>::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp,
                                                             LPARAM lp, LRESULT& lResult) {
    switch (msg) {
        case WM_INITDIALOG:
            OnInit();
            lResult = 0;
            return TRUE;
        case WM_COMMAND:
            // Commands are handled as EVT_CMD events in OnHandleEvent, so the raw message is
            // consumed.
            lResult = 0;
            return TRUE;
        // Any click clears the error tips first.
        case WM_LBUTTONDOWN:
            // The press still goes on to the control under the mouse.
            HideErrorTips();
            return THost::ProcessWindowMessage(hWnd, msg, wp, lp, lResult);
        case WM_TIMER: {
            // Only the low eight bits of wParam are compared. Timers 1 and 4 are stopped on their
            // first tick, and every timer message is consumed here.
            const UINT_PTR id = wp & 0xFF;
            if (id == 1 || id == 4)
                this->KillTimer(id);
            lResult = 0;
            return TRUE;
        }
        default:
            return THost::ProcessWindowMessage(hWnd, msg, wp, lp, lResult);
    }
}

template <class THost, class TEvents>
LRESULT TMemberCenterBase<THost, TEvents>::HandleKitMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // The worker is waited for here, before the base handles the destruction.
    if (msg == WM_DESTROY)
        EndWorker();
    return TViewWindow<THost>::HandleKitMessage(msg, wp, lp);
}

template <class THost, class TEvents>
BOOL TMemberCenterBase<THost, TEvents>::OnHandleEvent(EventArgs* evt) {
    // Once closing, every event is refused.
    if (!evt || m_bClosing)
        return FALSE;
    const int id = evt->GetID();
    if (id == TEvents::Refresh::EventID) {
        if (!IsViewWindowEvent<typename TEvents::Refresh>(evt))
            return FALSE;
        RefreshPages();
        return TRUE;
    }
    if (id == TEvents::Url::EventID) {
        if (!IsViewWindowEvent<typename TEvents::Url>(evt))
            return FALSE;
        // The Url event carries the deferred network work. Each pending flag is cleared before its
        // request, so one set flag gives one request.
        if (m_bUserInfoPending) {
            m_bUserInfoPending = 0;
            RefreshUserInfo();
        }
        if (m_bCouponPending) {
            m_bCouponPending = 0;
            CheckCoupon();
        }
        return TRUE;
    }
    if (id == TEvents::BindCode::EventID) {
        if (!IsViewWindowEvent<typename TEvents::BindCode>(evt))
            return FALSE;
        OnBindCodeTick();
        return TRUE;
    }
    // Anything that is neither one of the three thread events nor a command is left unhandled.
    if (id != EVT_CMD)
        return FALSE;
    const SStringW& name = evt->nameFrom;
    if (name == L"MemberCenterClose") {
        OnClose();
    } else if (name == L"radio3_1") {
        SelectPayType(0);
    } else if (name == L"radio3_2") {
        SelectPayType(1);
    } else if (name == L"youhui_juan") {
        TakeCoupon();
    } else if (name == L"now_payment") {
        CreateOrder();
    } else if (name == L"pay_finish") {
        CheckOrder();
    } else if (name == L"pay_anew") {
        OnPayAnew();
    } else if (name == L"phone_link") {
        ShowBindPhonePage();
    } else if (name == L"btn_time_card") {
        NewTimeCardCode();
    } else if (name == L"btn_Pay_time_card") {
        RechargeTimeCard();
    } else if (name == L"phone_membercenter") {
        BindPhone();
    } else if (name == L"get_code") {
        SendBindSmsCode();
    } else {
        // Plan radios are matched through the table. A name nothing claims goes to OnMoreCommand,
        // whose false leaves the event unhandled.
        for (int k = 0; k < kPlanSlots; ++k) {
            if (name == kPlanRadios[k]) {
                SelectPlan(k);
                return TRUE;
            }
        }
        return OnMoreCommand(name) ? TRUE : FALSE;
    }
    return TRUE;
}

// --- initialisation and deferred work -------------------------------------------------------

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::OnInit() {
    // Registers the view under the member slot. EndWorker detaches it.
    this->RegisterView(ViewSlot::kMember);
    m_pTab = Child(L"tab_MemberCenter");
    if (m_pTab)
        m_pTab->subscribeEvent(EVT_TAB_SELCHANGED,
                               Subscriber(&TMemberCenterBase::OnTabChanged, this));
    NewTimeCardCode();
    if (SWindow* edit = Child(L"time_card_password"))
        edit->subscribeEvent(EVT_KILLFOCUS,
                             Subscriber(&TMemberCenterBase::OnTimeCardKillFocus, this));
    if (SWindow* edit = Child(L"time_card_password_code"))
        edit->subscribeEvent(EVT_KILLFOCUS,
                             Subscriber(&TMemberCenterBase::OnTimeCardCodeKillFocus, this));
    InitMorePages();
    // Every page starts dirty, so the first refresh fills each page whatever tab is current.
    for (int& dirty : m_bPageDirty)
        dirty = 1;
    StartRefreshEvent();
}

template <class THost, class TEvents>
bool TMemberCenterBase<THost, TEvents>::OnTabChanged(EventArgs*) {
    const int page = CurrentPage();
    // Pages 0 and 1 lose their dirty flags, so the refresh refills them only when current. Pages
    // above 3, and -1, start no refresh.
    if (page >= 0 && page <= 3) {
        m_bPageDirty[0] = 0;
        m_bPageDirty[1] = 0;
        StartRefreshEvent();
    }
    return true;
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::StartRefreshEvent() {
    // The flag is set first, then the registration and the worker. A worker already running sees
    // the flag in its loop.
    m_bRefreshEvent = 1;
    AddThreadEvent<typename TEvents::Refresh>();
    StartWorker();
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::StartUrlEvent() {
    m_bUrlEvent = 1;
    AddThreadEvent<typename TEvents::Url>();
    StartWorker();
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::StartWorker() {
    if (m_bClosing)
        return;
    bool idle = false;
    // One worker at a time: only the caller that turns the flag from false to true starts one.
    if (!m_bWorkerRunning.compare_exchange_strong(idle, true))
        return;  // the running worker fires the flags set before it ends
    // The previous thread has already cleared the flag, so at most it is returning. The wait
    // collects it before the handle is replaced.
    if (m_hWorker)
        plat::WaitForSingleObject(m_hWorker, kWorkerEndMs);  // it has ended or is ending
    plat::DWORD error = 0;
    m_hWorker = plat::ThreadHandle::Start(
        kWorkerName, [this] { return Run(); }, &error);
    if (!m_hWorker) {
        // The flags stay set: the next page change or link starts a worker for them.
        m_bWorkerRunning = false;
        CWorkerSet::LogStartFailure(kWorkerName, error);
    }
}

template <class THost, class TEvents>
plat::DWORD TMemberCenterBase<THost, TEvents>::Run() {
    for (;;) {
        // exchange reads and clears each flag in one step, so a flag set again during the fire is
        // not lost and not fired twice.
        if (m_bRefreshEvent.exchange(0))
            FireThreadEvent<typename TEvents::Refresh>(this);
        if (m_bUrlEvent.exchange(0))
            FireThreadEvent<typename TEvents::Url>(this);
        // A flag set between the exchanges and this clear would otherwise be lost, because its
        // StartWorker saw a running worker and returned. The recheck takes it on another round. A
        // flag set after the clear starts its own worker, and then this compare fails.
        m_bWorkerRunning = false;
        // A flag set after the test above is fired by this worker, unless another started.
        bool idle = false;
        if ((m_bRefreshEvent || m_bUrlEvent) && !m_bClosing &&
            m_bWorkerRunning.compare_exchange_strong(idle, true))
            continue;
        return 0;
    }
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::EndWorker() {
    // Closing is set first: StartWorker starts nothing more, Run takes no further round, and
    // OnHandleEvent refuses events.
    m_bClosing = true;
    this->DetachView();
    // Waits up to kWorkerEndMs. A worker that takes longer is not waited for further.
    if (m_hWorker)
        WaitWithPump(m_hWorker, kWorkerEndMs);
    m_hWorker = plat::ThreadHandle();
    RemoveThreadEvent<typename TEvents::Refresh>();
    RemoveThreadEvent<typename TEvents::Url>();
    // From WM_DESTROY, this reaches the derived EndCountdowns. From the base destructor only the
    // base version runs, which is why the derived destructor stops its own countdown.
    EndCountdowns();
    RemoveThreadEvent<typename TEvents::BindCode>();
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::RefreshPages() {
    const int page = CurrentPage();
    // The renew page is rebuilt from scratch: any order in progress is forgotten, slot 0 is
    // checked and the selection panel shows before the products reload.
    if (page == MEMBER_PAGE_RENEW || m_bPageDirty[MEMBER_PAGE_RENEW]) {
        m_bPageDirty[MEMBER_PAGE_RENEW] = 0;
        m_strTradeNo.Empty();
        if (SWindow* radio = Child(kPlanRadios[0]))
            radio->SetCheck(TRUE);
        ShowPayPanel(L"select_pay");
        m_vecProducts.clear();
        // The list is cleared first, so plans the controller no longer gives do not survive.
        CClientFacade::GetInstance()->GetProducts(m_vecProducts);
        FillPlans();
    }
    if (page == MEMBER_PAGE_PHONE || m_bPageDirty[MEMBER_PAGE_PHONE]) {
        m_bPageDirty[MEMBER_PAGE_PHONE] = 0;
        auto* phoneTab = sobj_cast<STabCtrl>(Child(L"phoneMemberName"));
        const SStringW& phone = g_userInfo.strPhone;
        if (!phone.IsEmpty())
            SetText(L"you_phone_number", MaskedPhone(phone));
        SetShown(L"phoneMemberName", true);
        // Tab 0 shows for an unbound account and tab 1, with the masked number, for a bound one.
        if (phoneTab)
            phoneTab->SetCurSel(phone.IsEmpty() ? 0 : 1);
    }
    RefreshMorePages(page);
}

// --- plans and coupon ----------------------------------------------------------------------

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::FillPlans() {
    // No plan counts as chosen until the SelectPlan(0) at the end accepts slot 0.
    m_nPlan = -1;
    for (int k = 0; k < kPlanSlots; ++k) {
        const wchar_t* w = kPlanWords[k];
        SWindow* radio = Child(kPlanRadios[k]);
        // With two products, slots 2 and 3 show the empty title, lose their texts and badge, and
        // cannot be clicked.
        if (k >= static_cast<int>(m_vecProducts.size())) {
            // A slot without a plan of the service: shown empty, cannot be chosen.
            SetText(PlanText(w, L"title").c_str(), L"暂无套餐");
            for (const wchar_t* suffix : {L"money", L"day", L"plat_from", L"max_line"})
                SetText(PlanText(w, suffix).c_str(), L"");
            SetShown(kBadges[k], false);
            if (radio)
                radio->EnableWindow(FALSE, TRUE);
            continue;
        }
        const ProductInfo& r = m_vecProducts[k];
        if (radio)
            radio->EnableWindow(TRUE, TRUE);
        SetText(PlanText(w, L"money").c_str(),
                SStringW().Format(L"%s元", AmountText(r.price).c_str()));
        // A duration_type of "2" shows the duration as hours, and any other as days.
        const wchar_t* dayFormat =
            r.duration_type.CompareNoCase(L"2") == 0 ? L"可用%s小时" : L"可用%s天";
        SetText(PlanText(w, L"day").c_str(), SStringW().Format(dayFormat, r.duration.c_str()));
        SetText(PlanText(w, L"title").c_str(), r.title);
        SetText(PlanText(w, L"plat_from").c_str(), r.platform);
        SetText(PlanText(w, L"max_line").c_str(), r.max_online);
        // The badge shows for type "1" only.
        SetShown(kBadges[k], r.type == L"1");
    }
    SelectPlan(0);
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::SelectPlan(int index) {
    // A new plan drops a coupon checked for the plan before.
    m_strCoupon.Empty();
    // Out of range, beyond the slots, or a placeholder: no plan is chosen and the prices clear, so
    // CreateOrder and TakeCoupon do nothing.
    if (index < 0 || index >= static_cast<int>(m_vecProducts.size()) || index >= kPlanSlots ||
        IsPlaceholder(m_vecProducts[index])) {
        m_nPlan = -1;
        m_strPrice.Empty();
        m_strBasePrice.Empty();
        SetText(L"showMoney", AmountText(m_strPrice));
        SetText(L"showMoneyYouhui_ss", L"");
        return;
    }
    const ProductInfo& r = m_vecProducts[index];
    m_nPlan = index;
    m_strProductId = r.id;
    m_strProductName = r.title;
    // Pay type 0 takes the Alipay price and note, any other type the WeChat ones. The pay-type
    // word goes into the order body.
    if (m_nPayType == 0) {
        m_strPrice = r.alipay_price;
        SetText(L"showMoneyYouhui_ss", PaymentNote(r.alipay_description));
        m_strPayType = L"alipay";
    } else {
        m_strPrice = r.wechat_price;
        SetText(L"showMoneyYouhui_ss", PaymentNote(r.wechat_description));
        m_strPayType = L"wxpay";
    }
    // The base price stays undiscounted, for CouponPrice and for the price restored after an
    // order.
    m_strBasePrice = m_strPrice;
    SetText(L"showMoney", AmountText(m_strPrice));
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::SelectPayType(int payType) {
    m_nPayType = payType;
    for (int k = 0; k < kPlanSlots; ++k) {
        SWindow* radio = Child(kPlanRadios[k]);
        if (radio && radio->IsChecked()) {
            SelectPlan(k);
            return;
        }
    }
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::TakeCoupon() {
    // The typed code is trimmed of spaces on both sides. The request itself runs later, on the Url
    // event.
    m_strCouponTyped.Empty();
    if (SWindow* edit = Child(L"code_number_Login")) {
        m_strCouponTyped = edit->GetWindowText();
        m_strCouponTyped.TrimRight(L' ');
        m_strCouponTyped.TrimLeft(L' ');
    }
    if (m_strCouponTyped.IsEmpty() || m_nPlan < 0)
        return;
    m_bCouponPending = 1;
    StartUrlEvent();
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::CheckCoupon() {
    std::wstring reply;
    SStringW error;
    // Copies taken before the request let the plan comparison below notice a change made while it
    // ran.
    const SStringW coupon = m_strCouponTyped;
    const SStringW productId = m_strProductId;
    if (!ApiPost(GetApiUrlCouponCanUse().c_str(), reply, error,
                 CouponCanUseBody(g_strToken, g_strUserName, coupon, productId))) {
        g_logger->Info(L"%s", error.c_str());
        return;
    }
    SStringW msg, amount;
    const bool usable = ParseCouponReply(ReplyBytes(reply), msg, amount);
    const SStringW text = ReplyMessage(msg, L"优惠券无法使用");
    if (!usable) {
        g_logger->Info(L"%s", text.c_str());
        ShowMessage(text);
        return;
    }
    // The plan may have changed meanwhile: the coupon holds for the plan it was checked for.
    if (productId != m_strProductId || m_nPlan < 0)
        return;
    // Example: base "100" with amount "0.5" makes the price "99.50". An amount of at least the
    // base leaves the price as it was.
    m_strCoupon = coupon;
    // Always from the base price: coupons never stack.
    if (CouponPrice(m_strBasePrice, amount, m_strPrice))
        SetText(L"showMoney", AmountText(m_strPrice));
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::RefreshUserInfo() {
    std::wstring reply;
    SStringW error;
    if (!ApiPost(GetApiUrlUserInfo().c_str(), reply, error,
                 UserInfoBody(g_strToken, g_strUserName))) {
        g_logger->Info(L"%s", error.c_str());
        return;
    }
    // Both failures are only logged, and nothing on the window changes.
    if (!ParseUserInfoReply(ReplyBytes(reply), m_strServerMsg))
        g_logger->Info(L"%s", m_strServerMsg.c_str());
}

// --- payment -------------------------------------------------------------------------------

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::ShowPayPanel(const wchar_t* panel) {
    // Names match exactly, so a name outside kPayPanels hides them all.
    for (const wchar_t* name : kPayPanels)
        SetShown(name, std::wcscmp(name, panel) == 0);
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::CreateOrder() {
    // Cleared first, so a failed order leaves no stale trade number for CheckOrder.
    m_strTradeNo.Empty();
    if (m_nPlan < 0)
        return;  // no plan of the service chosen
    const SStringW payType = m_strPayType;
    std::wstring reply;
    SStringW error;
    if (!ApiPost(GetPayPageUrl().c_str(), reply, error,
                 PayOrderBody(g_strToken, g_strUserId, m_strProductId, payType, m_strCoupon))) {
        g_logger->Info(L"%s", error.c_str());
        return;
    }
    SStringW url;
    SStringW tradeNo;
    // A reply without a trade number counts as a failure.
    if (!ParsePayOrderReply(ReplyBytes(reply), m_strServerMsg, url, tradeNo) || tradeNo.IsEmpty()) {
        g_logger->Info(L"%s", m_strServerMsg.c_str());
        return;
    }
    m_strTradeNo = tradeNo;
    // The price is captured before the coupon is removed, so the panel shows what the order
    // charges. With base 100 and coupon 0.5, the panel shows 99.50 while showMoney returns to 100.
    const SStringW orderedPrice = m_strPrice;
    if (!m_strCoupon.IsEmpty()) {
        // The order took the coupon: it is not sent again, and its discount no longer shows.
        m_strCoupon.Empty();
        m_strPrice = m_strBasePrice;
        SetText(L"showMoney", AmountText(m_strPrice));
    }
    // wxpay shows the URL as a QR code and alipay hands it to OpenUrl. Any other type leaves the
    // panels as they were.
    if (payType.CompareNoCase(L"wxpay") == 0) {
        ShowPayPanel(L"pay_infor");
        if (auto* qr = sobj_cast<SQrCtrl>(Child(L"erweima")))
            qr->SetWindowText(url.c_str());
        SetText(L"orderId_name1", m_strTradeNo);
        SetText(L"user_name1", g_strUserName);
        SetText(L"product_name1", m_strProductName);
        SetText(L"money_name1", AmountText(orderedPrice));
    } else if (payType.CompareNoCase(L"alipay") == 0) {
        ShowPayPanel(L"pay_infor_zhfubao");
        OpenUrl(url);
        SetText(L"orderId_name", m_strTradeNo);
        SetText(L"user_name22", g_strUserName);
        SetText(L"product_name", m_strProductName);
        SetText(L"money_name", AmountText(orderedPrice));
    }
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::CheckOrder() {
    std::wstring reply;
    SStringW error;
    // The trade number is sent as it stands, which is empty when no order has succeeded since the
    // last reset.
    if (!ApiPost(GetApiUrlOrderInfo().c_str(), reply, error,
                 OrderInfoBody(m_strTradeNo, g_strToken, g_strUserName))) {
        SMessageBox(0, L"网络错误", L"支付", MB_OK);
        return;
    }
    SStringW status;
    if (!ParseOrderInfoReply(ReplyBytes(reply), m_strServerMsg, status)) {
        g_logger->Info(L"%s", m_strServerMsg.c_str());
        return;
    }
    // Status "1" is success, and any other status shows the fail panel.
    ShowPayPanel(status == L"1" ? L"pay_sucess" : L"pay_fail");
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::OnPayAnew() {
    ShowPayPanel(L"select_pay");
    // Called on every pass, not only when no trade number is held.
    const bool extra = TakeExtraUserInfoRefresh();
    // After an order, or when TakeExtraUserInfoRefresh asks, the user info is refetched on the Url
    // event.
    if (!m_strTradeNo.IsEmpty() || extra) {
        m_bUserInfoPending = 1;
        StartUrlEvent();
    }
    m_strTradeNo.Empty();
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::OnClose() {
    // Closing returns to plan selection and runs the re-pay step before FinishClose.
    ShowPayPanel(L"select_pay");
    OnPayAnew();
    FinishClose();
}

// The member functions are defined in this file, so only these two host and event combinations can
// be used. Another combination needs its own instantiation line.
template class TMemberCenterBase<SOUI::SHostWnd, MemberCenterEvents>;
template class TMemberCenterBase<SOUI::SHostDialog, MemberCenterPayEvents>;
