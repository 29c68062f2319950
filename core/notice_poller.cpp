/*
 * Runs a loop that first shows a cached notice still in its period, then waits on the stop event
 * for multiples of 500 ms between fetches. Each fetch refills the member record through the fetch
 * callback. It rewrites the cache section when the notice is new or out of its period, and shows
 * the notice while showings remain, lowering the cached count each time. m_fetchNow carries the
 * length of the first wait from ShowCachedNotice into Run. m_fetched makes a repeat of an already
 * handled id do nothing.
 */
#include "core/notice_poller.h"

#include <utility>

#include "common/ini_file.h"
#include "common/ini_names.h"
#include "common/masked_logger.h"
#include "core/open_url.h"
#include "service/text_time.h"

using SOUI::SStringW;

namespace {

// The text passed to TryParseDateTime when a time key is absent from the cache.
constexpr wchar_t kDefaultTime[] = L"2010-03-28 13:12:52";

// A cached time; 0 when it does not read as a date.
int64_t ReadTime(const CIniFile& cache, const wchar_t* key) {
    int64_t time = 0;
    if (!TryParseDateTime(cache.GetString(kIniSectionNotice, key, kDefaultTime).str(), &time))
        return 0;
    return time;
}

}  // namespace

CNoticePoller::CNoticePoller(SStringW cachePath, Fetch fetch, Show show,
                             plat::EventHandle stopEvent, const std::atomic<int>& quitting)
    : m_cachePath(std::move(cachePath)),
      m_fetch(std::move(fetch)),
      m_show(std::move(show)),
      m_stopEvent(std::move(stopEvent)),
      m_quitting(quitting) {}

void CNoticePoller::Run() {
    ShowCachedNotice();
    int counter = kFirstCount;
    for (;;) {
        // The passes up to the next fetch in one wait: the stop event ends it at once, and the
        // quitting flag is read as it ends. An idle thread wakes only to fetch.
        const int passes = m_fetchNow ? 1 : counter + 1;
        if (m_stopEvent.Wait(static_cast<plat::DWORD>(passes) * kPassMs) || m_quitting)
            return;
        // After a one-pass wait the counter stays at kFirstCount, so the next wait is still 60.5
        // s; only a counter-driven wait moves it to kLaterCount.
        if (m_fetchNow)
            m_fetchNow = false;
        else
            counter = kLaterCount;
        if (!FetchPass())
            return;
    }
}

void CNoticePoller::ShowCachedNotice() {
    const CIniFile cache(m_cachePath, true);
    const int num = cache.GetInt(kIniSectionNotice, kNoticeKeyNum, 0);
    const int64_t now = std::time(nullptr);
    const int64_t start = ReadTime(cache, kNoticeKeyTimeStart);
    const int64_t end = ReadTime(cache, kNoticeKeyTimeEnd);
    // A cached notice is shown only with showings left and now strictly between start and end; an
    // unreadable time reads as 0, so an unreadable end never passes.
    if (!(num > 0 && start < now && now < end))
        return;
    // A set TIP flag shows nothing and asks for a fetch after one pass instead.
    if (cache.GetInt(kIniSectionNotice, kNoticeKeyTip, 0) != 0) {
        m_fetchNow = true;
        return;
    }
    m_notice.num = num;
    m_notice.id = cache.GetInt(kIniSectionNotice, kNoticeKeyId, 0);
    m_notice.type = cache.GetInt(kIniSectionNotice, kNoticeKeyType, 0);
    m_notice.content = cache.GetString(kIniSectionNotice, kNoticeKeyContent, L"");
    UnescapeLineBreaks(m_notice.content);
    m_notice.url = cache.GetString(kIniSectionNotice, kNoticeKeyUrl, L"");
    m_notice.title = cache.GetString(kIniSectionNotice, kNoticeKeyTitle, L"");
    // Once a notice has been shown, the first fetch waits the full first count.
    m_fetchNow = false;
    m_show(m_notice);
    // Each showing spends one of the cached showings.
    cache.WriteInt(kIniSectionNotice, kNoticeKeyNum, num - 1);
}

bool CNoticePoller::FetchPass() {
    const CIniFile cache(m_cachePath, true);
    // The texts and period are cleared so none of them carries over from the last notice; num, id
    // and type are not reset here.
    m_notice.content.Empty();
    m_notice.url.Empty();
    m_notice.title.Empty();
    m_notice.starttime = 0;
    m_notice.endtime = 0;
    const bool fetched = m_fetch(m_notice);
    // A quit during the fetch ends the poller before the cache is touched.
    if (m_quitting)
        return false;
    if (!fetched) {
        g_logger->Warn(L"公告获取失败");
        return true;  // the cached notice stays
    }

    const int cachedId = cache.GetInt(kIniSectionNotice, kNoticeKeyId, 0);
    const int64_t now = std::time(nullptr);
    // After the first successful fetch, a reply with the cached id changes nothing and shows
    // nothing.
    if (m_fetched && cachedId == m_notice.id)
        return true;
    m_fetched = true;

    const bool inPeriod = m_notice.starttime <= now && now <= m_notice.endtime;
    // The cache is rewritten, with TIP cleared and num set to the fetched count, unless the id is
    // the cached one and now is in the period; a known notice in its period keeps its remaining
    // count and TIP.
    if (!(cachedId == m_notice.id && inPeriod)) {
        SStringW content = m_notice.content;
        EscapeLineBreaks(content);
        cache.WriteInt(kIniSectionNotice, kNoticeKeyTip, 0);
        cache.WriteInt(kIniSectionNotice, kNoticeKeyId, m_notice.id);
        cache.WriteInt(kIniSectionNotice, kNoticeKeyType, m_notice.type);
        cache.WriteString(kIniSectionNotice, kNoticeKeyTimeStart,
                          FormatDateTimeQuoted(m_notice.starttime));
        cache.WriteString(kIniSectionNotice, kNoticeKeyTimeEnd,
                          FormatDateTimeQuoted(m_notice.endtime));
        cache.WriteString(kIniSectionNotice, kNoticeKeyContent, content);
        cache.WriteString(kIniSectionNotice, kNoticeKeyUrl, m_notice.url);
        cache.WriteInt(kIniSectionNotice, kNoticeKeyNum, m_notice.num);
        cache.WriteString(kIniSectionNotice, kNoticeKeyTitle, m_notice.title);
    }

    // The flag and count are read back from the cache, so the decision uses what was just written
    // or kept.
    const int tip = cache.GetInt(kIniSectionNotice, kNoticeKeyTip, 0);
    const int num = cache.GetInt(kIniSectionNotice, kNoticeKeyNum, 0);
    // Unlike inPeriod above, this test excludes the end points.
    if (tip == 0 && num > 0 && m_notice.starttime < now && now < m_notice.endtime) {
        cache.WriteInt(kIniSectionNotice, kNoticeKeyNum, num - 1);
        m_show(m_notice);
    }
    return true;
}
