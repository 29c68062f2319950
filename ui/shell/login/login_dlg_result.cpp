// The login dialog's log-in results, the routes of a successful log-in and the saved accounts
// loaded at start.
#include <cstring>
#include <vector>

#include "common/user_state.h"
#include "core/client_facade.h"
#include "platform/errors.h"
#include "platform/iphlp.h"
#include "ui/shell/boxes/tip_box.h"
#include "ui/shell/login/login_dlg.h"
#include "ui/shell/login/user_name_adapter.h"

using namespace SOUI;

// Matched as substrings of each adapter's name; an adapter whose name contains any of them gets no
// login routes.
const char* const kTunnelAdapterGuids[3] = {
    "533769C5-8117-3E47-B2D1-20A09C7C2059",  // PPTP
    "2F0A50E2-2E3D-DF43-B2A7-05E837A68266",  // L2TP over IPsec
    "C4DD22F4-8907-FF48-8F92-22105F12E688",  // IKEv2
};

namespace {

constexpr int kPageForceUpdate = 3;

// A plain substring search, so the text may sit anywhere in the name, for example inside braces;
// an empty name matches none.
bool IsTunnelAdapter(const std::string& name) {
    for (const char* guid : kTunnelAdapterGuids)
        if (name.find(guid) != std::string::npos)
            return true;
    return false;
}

}  // namespace

// Maps a log-in result code to the button text, the status text and any modal box. Only
// LOGIN_RESULT_OK ends the dialog: routes are added and the countdowns stopped before OnOK.
// Unlisted codes change nothing, and the result is always 0.
LRESULT CLoginDlg::OnLoginMessage(int code) {
    switch (code) {
        case LOGIN_RESULT_OK:
            AddLoginRoutes();
            StopCountdowns();
            OnOK();
            break;
        case LOGIN_RESULT_REJECTED:
        case 6:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
            ShowLoginRefused();
            break;
        case LOGIN_RESULT_TIMEOUT:
            SetStatus(L"服务器登录超时,请重新登录!");
            SetLoginButton(L"登录");
            break;
        case LOGIN_RESULT_BUSY:
            SetLoginButton(L"登录中");
            SetStatus(L"正在登录中...");
            break;
        case LOGIN_RESULT_PARSE_ERROR:
            ShowLoginRefused();
            SetStatus(L"请登录");
            SetLoginButton(L"登录");
            break;
        case LOGIN_RESULT_EXPIRED: {
            SetLoginButton(L"登录");
            SetStatus(L"请登录");
            // DoModal blocks, so this handler returns only after the user closes the expired box.
            CTipBox box(TIPBOX_EXPIRED, L"");
            box.DoModal(m_hWnd);
            break;
        }
        case LOGIN_RESULT_FORCE_UPDATE:
            // Without a tab control only the button and status are reset, and the force-update
            // page is not shown.
            if (m_pTab)
                m_pTab->SetCurSel(kPageForceUpdate);
            SetLoginButton(L"登录");
            SetStatus(L"请登录");
            break;
        default:  // 7, 8
            break;
    }
    return 0;
}

// The button and status are reset before the modal box opens, so the dialog shows its idle look
// while the box is up; the box text is g_strLoginMsg as it stands at the call.
void CLoginDlg::ShowLoginRefused() {
    SetLoginButton(L"登录");
    SetStatus(L"请登录");
    const SStringW text = g_strLoginMsg;
    CTipBox box(TIPBOX_MESSAGE, text);
    box.DoModal(m_hWnd);
}

// Rebuilds m_otherAdapters from scratch with the index of each adapter that is not a tunnel. It
// returns 1 on success, and 0 when the query fails, which leaves the list empty.
int CLoginDlg::ScanVpnAdapters() {
    m_otherAdapters.clear();
    std::vector<plat::IpAdapterInfo> adapters;
    plat::DWORD bytes = plat::kIpAdapterInfoSize;
    plat::DWORD result = plat::IpHelper().GetAdaptersInfo(&adapters, &bytes);
    // An overflow result means the first buffer size was too small, so the call is repeated once
    // with bytes as the first call left it; a second failure returns 0.
    if (result == plat::kErrorBufferOverflow)
        result = plat::IpHelper().GetAdaptersInfo(&adapters, &bytes);
    if (result != 0)
        return 0;
    for (const plat::IpAdapterInfo& adapter : adapters)
        if (!IsTunnelAdapter(adapter.adapterName))
            m_otherAdapters.push_back(adapter.index);
    return 1;
}

// Stores the controller's route object in m_routes, then adds routes once for each non-tunnel
// adapter and passes the total with each call. For example, two such adapters give two calls, each
// with count 2. A failed scan adds no routes.
void CLoginDlg::AddLoginRoutes() {
    // The controller's one route object adds them, so the exit deletes exactly these.
    CClientFacade* facade = CClientFacade::GetInstance();
    m_routes = facade->GetRoutes();
    ScanVpnAdapters();
    const int count = static_cast<int>(m_otherAdapters.size());
    for (const plat::DWORD index : m_otherAdapters)
        facade->AddRoutesThroughAdapter(index, count);
}

// A value of -1 leaves the selection alone. Otherwise the first saved account is selected when the
// list has one, and the adapter refreshes in either case when it exists.
void CLoginDlg::OnAccountsLoaded(intptr_t /*code*/, intptr_t value) {
    if (value != -1 && m_pAccountBox && m_pAdapter && m_pAdapter->getCount() > 0)
        m_pAccountBox->SetCurSel(0);
    if (m_pAdapter)
        m_pAdapter->notifyDataSetChanged();
}
