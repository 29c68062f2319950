// The notice poller on the controller's worker, and the tip flag of the notice pop-up.
#include <string>

#include "common/ini_file.h"
#include "common/ini_names.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "core/notice_poller.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "service/http_transport.h"
#include "service/reply_parsers.h"

using SOUI::SStringW;

plat::ThreadHandle CClientCore::StartNoticeThread() {
    if (m_bNoticeStarted.exchange(1) != 0)
        return plat::ThreadHandle();  // one poller per run
    // Without a poller no notice shows, as while the feed cannot be read; a later call tries
    // again.
    plat::ThreadHandle thread = StartWorker(L"NoticeThread", [this] { return NoticeThread(); });
    if (!thread)
        m_bNoticeStarted = 0;
    return thread;
}

plat::DWORD CClientCore::NoticeThread() {
    const SStringW url = GetApiUrlNotice();
    const std::string body = NoticeBody(g_strToken, g_userInfo.strMachineId);
    auto fetch = [url, body](NoticeInfo& notice) {
        std::wstring reply;
        SStringW error;
        if (!ApiPost(url.c_str(), reply, error, body))
            return false;
        SStringW msg;
        return ParseNoticeReply(ReplyBytes(reply), msg, notice);
    };
    auto show = [this](const NoticeInfo& notice) {
        m_viewRegistry.Call(ViewSlot::kNotice, [&notice](IView& view) {
            view.OnNotice(0, reinterpret_cast<intptr_t>(&notice));
        });
    };
    CNoticePoller poller(m_strAppDir + L"\\" + kNoticeCacheFileName, fetch, show, m_hStopEvent,
                         m_bQuitting);
    poller.Run();
    return 0;
}

void CClientCore::ResetTipNotice(int value) {
    SaveTipNotice(value);
}
