// The notice poller against the service double: the cache at start, fetches, the cache file's
// form, a failed fetch, the do-not-remind flag and the end of the worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "common/ini_file.h"
#include "common/ini_names.h"
#include "core/notice_poller.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "service/notice_info.h"
#include "support/core_harness.h"
#include "support/temp_dir.h"

namespace {

using SOUI::SStringW;
using testsupport::kOnNotice;

constexpr char kNoticePath[] = "/api/notice/notice";

std::string LocalTime(std::time_t time) {
    std::tm tm{};
    plat::LocalTime(time, &tm);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

class NoticePoller : public testsupport::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // 500 ms passes take 1 ms: the fetch after 121 passes comes after about 0.1 s.
        plat::SetTimeScale(0.002);
        const std::string token = dev->State().OpenSession("demo", "mask");
        g_strToken = SStringW(plat::Utf8ToWide(token));
        noticeView.SetHandler(kOnNotice, [this](intptr_t, intptr_t value) {
            std::lock_guard<std::mutex> guard(m_shownLock);
            m_shown.push_back(*reinterpret_cast<const NoticeInfo*>(value));
            return 0;
        });
        Core().RegisterView(ViewSlot::kNotice, &noticeView);
    }
    void TearDown() override {
        DestroyCore();
        plat::SetTimeScale(0);
        CoreTest::TearDown();
    }

    // The service's current notice.
    void Publish(int id, std::time_t start, std::time_t end, int num, const std::string& content) {
        dev->State().UpdateData([&](devserver::DataSet& data) {
            devserver::Notice notice;
            notice.id = id;
            notice.title = "维护通知";
            notice.start_at = LocalTime(start);
            notice.end_at = LocalTime(end);
            notice.content = content;
            notice.url = "https://www.brimla.example/n";
            notice.num = num;
            data.notices = {notice};
        });
    }

    // The cache as the poller writes it (the file is in the system code page).
    static void WriteCache(int id, std::time_t start, std::time_t end, int num, int tip,
                           const wchar_t* content) {
        const CIniFile cache(kNoticeCacheFileName);
        cache.WriteInt(kIniSectionNotice, kNoticeKeyTip, tip);
        cache.WriteInt(kIniSectionNotice, kNoticeKeyId, id);
        cache.WriteInt(kIniSectionNotice, kNoticeKeyType, 0);
        cache.WriteString(kIniSectionNotice, kNoticeKeyTimeStart,
                          SStringW(plat::Utf8ToWide("'" + LocalTime(start) + "'")));
        cache.WriteString(kIniSectionNotice, kNoticeKeyTimeEnd,
                          SStringW(plat::Utf8ToWide("'" + LocalTime(end) + "'")));
        cache.WriteString(kIniSectionNotice, kNoticeKeyContent, content);
        cache.WriteString(kIniSectionNotice, kNoticeKeyUrl, L"u");
        cache.WriteInt(kIniSectionNotice, kNoticeKeyNum, num);
        cache.WriteString(kIniSectionNotice, kNoticeKeyTitle, L"t");
    }

    static int CacheInt(const wchar_t* key) {
        return CIniFile(kNoticeCacheFileName).GetInt(kIniSectionNotice, key, -1);
    }
    static std::wstring CacheText(const wchar_t* key) {
        return CIniFile(kNoticeCacheFileName).GetString(kIniSectionNotice, key, L"?").str();
    }

    size_t Fetches() { return dev->Log().To(kNoticePath).size(); }
    bool WaitForFetches(size_t count) {
        return testsupport::WaitUntil([&] { return Fetches() >= count; });
    }
    std::vector<NoticeInfo> Shown() {
        std::lock_guard<std::mutex> guard(m_shownLock);
        return m_shown;
    }
    // Waits until the handler has copied `count` notices (the view records a call before its
    // handler runs) and returns them.
    std::vector<NoticeInfo> WaitForShown(size_t count) {
        testsupport::WaitUntil([&] { return Shown().size() >= count; });
        return Shown();
    }

    const std::time_t now = std::time(nullptr);
    std::mutex m_shownLock;
    std::vector<NoticeInfo> m_shown;
};

// A cached notice in its period is shown at start; the first fetch of the same id shows it
// again without rewriting the cache; later fetches of that id show nothing.
TEST_F(NoticePoller, CachedNoticeThenTheSameIdFromTheService) {
    WriteCache(5, now - 3600, now + 3600, 3, 0, L"第一行\\@n第二行");
    Publish(5, now - 3600, now + 3600, 9, "第一行\r\n第二行");
    ASSERT_TRUE(Core().StartNoticeThread());
    EXPECT_FALSE(Core().StartNoticeThread()) << "one poller per run";

    const std::vector<NoticeInfo> first = WaitForShown(1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].content, SStringW(L"第一行\r\n第二行"));
    EXPECT_EQ(first[0].id, 5);
    EXPECT_EQ(first[0].title, SStringW(L"t"));

    ASSERT_TRUE(WaitForFetches(3));  // the first after about 121 passes, then every 601
    const std::vector<NoticeInfo> shown = Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].content, SStringW(L"第一行\r\n第二行"));
    EXPECT_EQ(shown[1].title, SStringW(L"维护通知"));
    EXPECT_EQ(CacheInt(kNoticeKeyNum), 1);  // 3, one shown from the cache, one after the fetch
    EXPECT_EQ(CacheText(kNoticeKeyTitle), L"t") << "the cache was not rewritten";
}

// A new id is cached (TIP 0, quoted times, line breaks as "\@n") and shown at once.
TEST_F(NoticePoller, NewNoticeIsCachedAndShown) {
    Publish(8, now - 60, now + 3600, 2, "甲\r\n乙");
    ASSERT_TRUE(Core().StartNoticeThread());
    const std::vector<NoticeInfo> shown = WaitForShown(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].content, SStringW(L"甲\r\n乙"));
    EXPECT_EQ(shown[0].url, SStringW(L"https://www.brimla.example/n"));

    EXPECT_EQ(CacheInt(kNoticeKeyId), 8);
    EXPECT_EQ(CacheInt(kNoticeKeyTip), 0);
    EXPECT_EQ(CacheInt(kNoticeKeyNum), 1);
    EXPECT_EQ(CacheText(kNoticeKeyContent), L"甲\\@n乙");
    const std::string file = ReadProgramFile("https.dat");
    EXPECT_NE(file.find("timestart='" + LocalTime(now - 60) + "'"), std::string::npos) << file;
    EXPECT_NE(file.find("timesend='" + LocalTime(now + 3600) + "'"), std::string::npos) << file;
}

// A failed fetch keeps the cached notice as it was.
TEST_F(NoticePoller, FailedFetchKeepsTheCache) {
    WriteCache(5, now - 3600, now + 3600, 0, 0, L"kept");
    const std::string before = ReadProgramFile("https.dat");
    for (const devserver::Fault& fault :
         {devserver::Fault::Status(500),
          devserver::Fault::Body(devserver::BodyFault::kMalformedJson),
          devserver::Fault::Raw("{\"code\":500,\"msg\":\"忙\"}")}) {
        dev->ClearFaults();
        dev->SetFault(kNoticePath, fault);
        DestroyCore();
        dev->Log().Clear();
        Core().RegisterView(ViewSlot::kNotice, &noticeView);
        ASSERT_TRUE(Core().StartNoticeThread());
        ASSERT_TRUE(WaitForFetches(1));
        Core().Shutdown();
        EXPECT_EQ(ReadProgramFile("https.dat"), before);
    }
    EXPECT_TRUE(Shown().empty());
}

// The pop-up's do-not-remind box reaches the poller: the cached notice is neither shown at
// start nor after a fetch of the same id.
TEST_F(NoticePoller, DoNotRemindIsHonoured) {
    WriteCache(5, now - 3600, now + 3600, 3, 0, L"x");
    Publish(5, now - 3600, now + 3600, 3, "x");
    CClientFacade::GetInstance()->SaveTipNotice(1);
    EXPECT_EQ(CIniFile(kConfigFileName).GetInt(kIniSectionNotice, kIniKeyNoticeTip, 0), 1);
    ASSERT_TRUE(Core().StartNoticeThread());
    ASSERT_TRUE(WaitForFetches(2));
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(CacheInt(kNoticeKeyNum), 3);

    // A new notice clears the flag and is shown.
    Publish(6, now - 60, now + 3600, 1, "新");
    ASSERT_EQ(WaitForShown(1).size(), 1u);
    EXPECT_EQ(CacheInt(kNoticeKeyTip), 0);
}

// The poller ends on the controller's stop: the teardown does not wait for its passes.
TEST_F(NoticePoller, EndsOnStop) {
    plat::SetTimeScale(1);  // real 500 ms passes, 60 s until a fetch
    WriteCache(5, now - 3600, now + 3600, 3, 0, L"x");
    ASSERT_TRUE(Core().StartNoticeThread());
    ASSERT_EQ(WaitForShown(1).size(), 1u);
    const auto begin = std::chrono::steady_clock::now();
    Core().Shutdown();
    EXPECT_EQ(Core().RunningWorkers(), 0u);
    // Well before the wait for the first fetch would have ended.
    constexpr auto kFirstFetch =
        std::chrono::milliseconds(CNoticePoller::kFirstCount * CNoticePoller::kPassMs);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, kFirstFetch / 4);
    EXPECT_EQ(Fetches(), 0u);
}

#if defined(__linux__)
// The times a thread of this process gave up the processor; -1 when unknown.
long long VoluntarySwitches(long tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stoll(line.substr(line.find(':') + 1));
    return -1;
}
#endif

// Between fetches the poller sleeps in one wait: it does not wake every pass while nothing is
// due, and the stop event still ends it at once. Its passes run ten times faster here (50 ms
// real), so a poller that woke every pass would wake some forty times in the two seconds
// watched, even on a loaded machine; the bound leaves room for the odd wake-up that is not the
// poller's own (every event set in the process wakes each wait for a moment).
TEST(NoticePollerIdle, SleepsBetweenFetches) {
#if !defined(__linux__)
    GTEST_SKIP() << "reads the thread's switches from /proc";
#else
    plat::SetTimeScale(0.1);  // passes of 50 ms, the second fetch some 6 s after the first
    const testsupport::TempDir dir;
    std::atomic<long> tid{0};
    std::atomic<int> fetches{0};
    std::atomic<int> quitting{0};
    const plat::EventHandle stop = plat::EventHandle::Create(true, false);
    CNoticePoller poller(
        SStringW(plat::Utf8ToWide(dir.file("https.dat"))),
        [&](NoticeInfo&) {
            tid = static_cast<long>(::syscall(SYS_gettid));
            ++fetches;
            return false;
        },
        [](const NoticeInfo&) {}, stop, quitting);
    std::thread worker([&] { poller.Run(); });
    // Nothing cached: the first fetch comes after one pass, the next after about 60 s (scaled).
    if (!testsupport::WaitUntil([&] { return fetches.load() == 1; })) {
        stop.Set();
        worker.join();
        plat::SetTimeScale(0);
        FAIL() << "no first fetch";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // back in its wait
    const long long before = VoluntarySwitches(tid);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));  // forty passes
    const long long after = VoluntarySwitches(tid);
    const auto stopped = std::chrono::steady_clock::now();
    stop.Set();
    worker.join();
    plat::SetTimeScale(0);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2));
    ASSERT_GE(before, 0);
    EXPECT_LE(after - before, 10) << "the idle poller woke every pass";
    EXPECT_EQ(fetches.load(), 1);
#endif
}

}  // namespace
