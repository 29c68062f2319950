// The notice poller: shows a still-valid cached notice at start, then fetches the service's
// notice (500 ms after the start when nothing was shown, else after about 60 s; then about
// every 300 s), keeps it in the cache file "https.dat" [NOTICE] and shows it while it is in its
// period, has showings left ("num") and its do-not-show flag ("TIP") is 0.
//
// A failed fetch (request or reply) leaves the cache as it is. The poller ends when the stop
// event is signalled, or at its next fetch once the quitting flag is set. Between fetches it
// sleeps in one wait on the stop event.
#pragma once

#include <atomic>
#include <ctime>
#include <functional>

#include "kit/sstring.h"
#include "platform/thread.h"
#include "service/notice_info.h"

class CNoticePoller {
public:
    // Fetches the service's notice into the record; false when the request or the reply failed.
    using Fetch = std::function<bool(NoticeInfo& notice)>;
    // Shows the record (valid for the call only).
    using Show = std::function<void(const NoticeInfo& notice)>;

    // cachePath: the whole path of "https.dat".
    CNoticePoller(SOUI::SStringW cachePath, Fetch fetch, Show show, plat::EventHandle stopEvent,
                  const std::atomic<int>& quitting);

    // The poller's loop; returns when it ends.
    void Run();

    // Passes of 500 ms between counter-driven fetches.
    static constexpr int kFirstCount = 120;
    static constexpr int kLaterCount = 600;
    static constexpr plat::DWORD kPassMs = 500;

private:
    void ShowCachedNotice();
    // False when the poller must end.
    bool FetchPass();

    SOUI::SStringW m_cachePath;
    Fetch m_fetch;
    Show m_show;
    plat::EventHandle m_stopEvent;
    const std::atomic<int>& m_quitting;
    NoticeInfo m_notice;
    bool m_fetchNow = true;
    bool m_fetched = false;
};
