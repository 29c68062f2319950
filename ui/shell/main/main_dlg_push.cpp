// The main window's push channel: the receive thread (wait for the connection, announce, then
// take the frames the transport queued), the messages it sends and the forced log-out.
#include "common/masked_logger.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "core/client_facade.h"
#include "core/ui_hooks.h"
#include "kit/win_api.h"
#include "platform/process.h"
#include "platform/text.h"
#include "service/i_view.h"
#include "service/notice_info.h"
#include "service/push_channel.h"
#include "ui/shell/main/main_dlg.h"
#include "ui/shell/push/push_dispatch.h"
#include "ui/shell/view/view_messages.h"

using SOUI::SStringW;

namespace {

// At most 101 checks, each followed by a wait of up to 100 ms, so about ten seconds before the
// open is given up; a set stop event ends it at once.
constexpr int kOpenPasses = 101;
constexpr plat::DWORD kOpenPassMs = 100;
constexpr plat::DWORD kReceivePassMs = 1000;
// Matches case 17 of OnConnectionMessage, which calls OnKicked.
constexpr WPARAM kKickCode = 17;

bool Send(const std::string& text) {
    return PushSend(text);
}

}  // namespace

bool CMainDlg::WaitPushOpen() {
    for (int pass = 0; pass < kOpenPasses; ++pass) {
        if (PushIsOpen()) {  // logs the status
            g_logger->Info(L"websocket打开成功");
            return true;
        }
        if (m_hPushStop.Wait(kOpenPassMs))
            break;
    }
    g_logger->Error(L"websocket打开失败");
    return false;
}

bool CMainDlg::SendPushOnline() {
    const std::string text = BuildPushOnline();
    g_logger->Info(L"发送上线：%s", plat::Utf8ToWide(text).c_str());
    return Send(text);
}

bool CMainDlg::SendPushOffline() {
    const std::string text = BuildPushOffline();
    g_logger->Info(L"发送下线：%s", plat::Utf8ToWide(text).c_str());
    return Send(text);
}

bool CMainDlg::SendPushPong() {
    return Send(BuildPushPong(g_bConnected != 0));
}

// The kick is sent with SendMessageW, so the push thread waits until the UI thread has handled it;
// the result is true only for a frame the dispatcher handled.
bool CMainDlg::OnPushMessage(const std::string& message) {
    PushActions actions;
    actions.sendOnline = [this] { return SendPushOnline(); };
    actions.sendPong = [this] { return SendPushPong(); };
    actions.kick = [this] {
        if (m_hWnd)
            SendMessageW(m_hWnd, WM_VIEW_CONNECTION, kKickCode, 0);
    };
    actions.notice = [](NoticeInfo& notice) {
        if (CClientCore* core = CClientFacade::GetInstance()->GetCore())
            core->Views().Call(ViewSlot::kNotice, [&notice](IView& view) {
                view.OnNotice(0, reinterpret_cast<intptr_t>(&notice));
            });
    };
    return DispatchPushMessage(message, actions) == PushResult::kHandled;
}

// Order: the channel must be open and the online message sent before m_bPushRunning is set and
// frames are taken.
DWORD CMainDlg::PushThread() {
    if (!WaitPushOpen()) {
        g_logger->Error(L"websocket 打开失败");
        return 0;
    }
    if (!SendPushOnline()) {
        g_logger->Error(L"websocket 用户上线失败");
        return 0;
    }
    m_bPushRunning = 1;
    CClientFacade* facade = CClientFacade::GetInstance();
    while (!m_hPushStop.IsSet()) {
        const std::vector<std::string> frames = facade->GetPushMessages();
        // Frames are handled only when the pending flag is set; afterwards the flag is cleared so
        // the next pass waits for it to be set again.
        if (!frames.empty() && g_bPushMessagePending) {
            for (const std::string& frame : frames) {
                // A stop set during a batch skips the rest of its frames.
                if (m_hPushStop.IsSet())
                    break;
                g_logger->Info(L"ws消息：%s", plat::Utf8ToWide(frame).c_str());
                // A frame that does not parse or carries another code is skipped: the
                // channel goes on with the next one.
                if (!OnPushMessage(frame))
                    g_logger->Error(L"websocket数据解析错误");
            }
            facade->AddPushMessages({});
            g_bPushMessagePending = 0;
        }
        // The wait ends early when the stop is set, so the loop ends at most about a second after
        // it.
        if (m_hPushStop.Wait(kReceivePassMs))
            break;
    }
    m_bPushRunning = 0;
    g_logger->Info(L"退出ws 线程");
    return 0;
}

void CMainDlg::StartPushThread() {
    m_hPushStop.Reset();
    m_hPushThread = plat::ThreadHandle::Start([this] { return PushThread(); });
}

// The flag and event are set first so the loop ends; with no thread there is nothing to wait for
// and the result is true.
bool CMainDlg::StopPushThread() {
    m_bPushRunning = 0;
    m_hPushStop.Set();
    if (!m_hPushThread)
        return true;
    // The wait keeps serving a kick or notice the thread is sending to this window; during an
    // exit it lasts only as long as the exit's bound leaves.
    CClientCore* core = CClientFacade::GetInstance()->GetCore();
    for (;;) {
        // Each pass waits at most one second and rereads the exit's remaining time; when none is
        // left the result is false and the handle stays open, after which the exits call
        // EndWithPushThreadLeft.
        const plat::DWORD left = core ? core->ExitWaitMs() : plat::kInfinite;
        if (left == 0)
            return false;
        if (CoreWait(m_hPushThread, std::min<plat::DWORD>(left, kReceivePassMs)) ==
            plat::kWaitObject0)
            break;
    }
    m_hPushThread.Close();
    return true;
}

// Shuts the core down, then ends the process at once; the call does not return.
void CMainDlg::EndWithPushThreadLeft() {
    g_logger->Error(L"退出时仍在运行的线程：%s", L"PushThread");
    if (CClientCore* core = CClientFacade::GetInstance()->GetCore())
        core->Shutdown();
    plat::ExitNow(0);
}

bool CMainDlg::IsPushThreadRunning() const {
    return m_hPushThread && m_hPushThread.IsRunning();
}

// A password change always shows the offline window, connected or not; "offline" does nothing
// unless connected; any other sender is ignored.
void CMainDlg::OnKicked() {
    CClientFacade* facade = CClientFacade::GetInstance();
    if (g_strPushFrom.CompareNoCase(L"change_password") == 0) {
        g_logger->Info(L"修改密码强制下线");
        g_bPasswordChangedKick = 1;
        if (g_bConnected) {
            KillIpSwitchTimer();
            facade->StopProxy();
        }
        StoreRect();
        g_strOfflineTip = L"您当前密码已经被修改,请重新登录";
        m_pChildren->ShowOffline(m_hWnd);
    } else if (g_strPushFrom.CompareNoCase(L"offline") == 0) {
        g_logger->Info(L"多终端强制下线");
        if (!g_bConnected)
            return;
        KillIpSwitchTimer();
        facade->StopProxy();
        StoreRect();
        g_logger->Info(L"显示ws下线界面");
        m_pChildren->ShowOffline200(m_hWnd);
    }
}
