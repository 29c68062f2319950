// The update's bounds against a misbehaving update host on 127.0.0.1: a list past its size,
// endless and trickling bodies, a file that declares more than the bound, an archive item
// that unpacks past it (a zip bomb), a volume without room, and a quit in the middle. Each
// ends the update with its code and a clear log line, promptly, with nothing half-written
// kept.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/disk_space.h"
#include "platform/logger.h"
#include "platform/text.h"
#include "update/auto_update.h"
#include "update/update_source.h"
#include "update_fixture.h"

namespace updatetest {
namespace {

using devserver::UpdateFault;
using Clock = std::chrono::steady_clock;

// One byte every two seconds of real time: never silent for the silence limit (whose real
// floor is five seconds), yet far too slow to end before a deadline.
constexpr uint32_t kTrickleRealMs = 2000;
// Longest real time a bounded failure may take: the deadlines' real floor (5 s) and a
// handshake on a busy machine.
constexpr auto kPrompt = std::chrono::seconds(30);

class UpdateBoundsTest : public UpdateTest {
public:
    void SetUp() override {
        UpdateTest::SetUp();
        // The deadlines (a minute, half an hour) run scaled, down to their real floor.
        plat::SetTimeScale(0.001);
    }
    void TearDown() override {
        plat::fs::SetFreeSpaceCapForTest(std::nullopt);
        UpdateTest::TearDown();
    }

    static uint32_t Scaled(uint32_t realMs) {
        return static_cast<uint32_t>(realMs / plat::TimeScale());
    }

    // Checks, and when the check finds something runs the update with a recording view.
    // Returns the check's status (0 once it passed).
    int CheckAndUpdate(const std::function<bool()>& cancelled = {}) {
        CAutoUpdate check;
        check.SetUpdaterStarter([this] { ++started; });
        check.SetCancelCheck(cancelled);
        const auto from = Clock::now();
        if (!check.Check()) {
            took = Clock::now() - from;
            error = check.m_strError.str();
            return check.m_nStatus;
        }
        EXPECT_EQ(1, check.m_bNeedUpdate);
        check.DoUpdate(&view);
        took = Clock::now() - from;
        return 0;
    }

    RecordingView view;
    int started = 0;
    std::wstring error;
    Clock::duration took{};
};

// The list is an XML line per file: one past a mebibyte, one without end and one that trickles
// are all a list that did not come (113), each said in the log.
TEST_F(UpdateBoundsTest, AListPastItsBoundsIsNoList) {
    const std::string filler(kUpdateListMaxBytes, ' ');
    const struct Case {
        const char* name;
        std::string list;
        UpdateFault fault;
        const wchar_t* said;
    } cases[] = {
        {"one byte past the bound", "<update><url>" + FilesBase() + "</url>" + filler + "</update>",
         UpdateFault(), L"The file size exceeds the limit allowed"},
        {"endless", "<update><url>" + FilesBase() + "</url>", UpdateFault::Endless(),
         L"The file size exceeds the limit allowed"},
        {"trickling", "<update><url>" + FilesBase() + "</url></update>",
         UpdateFault::Trickle(Scaled(kTrickleRealMs), true), L"The operation timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        update.host().ClearFaults();
        update.host().Put("/autoupdate.xml", c.list);
        UpdateFault fault = c.fault;
        update.host().SetFault("/autoupdate.xml", fault);
        plat::LogCapture log;
        EXPECT_EQ(UPDATE_STATUS_LIST_UNREACHABLE, CheckAndUpdate());
        EXPECT_NE(std::wstring::npos, error.find(c.said)) << plat::WideToUtf8(error);
        EXPECT_TRUE(log.Contains(c.said));
        EXPECT_LT(took, kPrompt);
        EXPECT_EQ(0, started);
    }
}

// A file whose reply declares more than the bound is refused before a byte is written; one
// that trickles ends at the download's deadline. Neither leaves a part of itself behind.
TEST_F(UpdateBoundsTest, AFilePastItsBoundsEndsTheUpdate) {
    const std::string core = "core bytes";
    const struct Case {
        const char* name;
        UpdateFault fault;
        const wchar_t* text;
    } cases[] = {
        {"declared past the file bound, endless", UpdateFault::Endless(kUpdateFileMaxBytes + 1),
         L"错误码:116  InternetOpenUrl  error：223   bin\\core.dll"},
        {"declared near the largest length, endless", UpdateFault::Endless(uint64_t{4000} << 20),
         L"错误码:116  InternetOpenUrl  error：223   bin\\core.dll"},
        {"trickling", UpdateFault::Trickle(Scaled(kTrickleRealMs)),
         L"错误码:116  InternetOpenUrl  error：12002   bin\\core.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramFolder fresh;
        update.host().ClearFaults();
        dev.server().Log().Clear();
        view.events.clear();
        PublishList({{Md5Hex(core), "bin\\core.dll", ""}});
        Serve("bin\\core.dll", std::string(100, 'c'));
        update.host().SetFault("/files/bin/core.dll", c.fault);

        plat::LogCapture log;
        ASSERT_EQ(0, CheckAndUpdate());
        ASSERT_FALSE(view.events.empty());
        EXPECT_EQ(UPDATE_SINK_FAILED, view.events.back().code);
        EXPECT_EQ(c.text, view.events.back().text);
        EXPECT_TRUE(log.Contains(c.text));
        EXPECT_EQ(std::vector<int>{REPORT_UPDATE_WORKER}, ReportCodes());
        EXPECT_LT(took, kPrompt);
        EXPECT_FALSE(fresh.Exists("autoTemp/bin/core.dll")) << "nothing half-written stays";
        EXPECT_FALSE(fresh.Exists("move.xml"));
        EXPECT_EQ(0, started);
    }
}

// An archive item is unpacked only within the file bound and only with room for it on the
// volume: a zip bomb (a few hundred kilobytes that unpack past the bound) and a full disk end
// the update with 119 before anything is written.
TEST_F(UpdateBoundsTest, UnpackingStaysWithinItsBoundsAndTheRoom) {
    const std::string core = "core bytes";
    const struct Case {
        const char* name;
        std::string archive;
        uint64_t room;
        const wchar_t* number;
        const wchar_t* said;
    } cases[] = {
        {"zip bomb", ZipOfZeros("bin/core.dll", kUpdateFileMaxBytes + 1), UINT64_MAX, L"（223）",
         L"超过上限"},
        {"no room", ZipOf({{"bin/core.dll", core}}), 4, L"（112）", L"磁盘可用 4 字节"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramFolder fresh;
        dev.server().Log().Clear();
        view.events.clear();
        PublishList({{Md5Hex(core), "bin\\core.dll.zip", "1"}});
        Serve("bin\\core.dll.zip", c.archive);
        plat::fs::SetFreeSpaceCapForTest(c.room);

        plat::LogCapture log;
        ASSERT_EQ(0, CheckAndUpdate());
        plat::fs::SetFreeSpaceCapForTest(std::nullopt);
        ASSERT_FALSE(view.events.empty());
        EXPECT_EQ(UPDATE_SINK_UNZIP_ERROR, view.events.back().code);
        const std::wstring& text = view.events.back().text;
        EXPECT_EQ(0u, text.rfind(L"错误码:119 解压缩文件失败 ", 0)) << plat::WideToUtf8(text);
        EXPECT_NE(std::wstring::npos, text.find(c.number)) << plat::WideToUtf8(text);
        EXPECT_TRUE(log.Contains(c.said));
        EXPECT_EQ(std::vector<int>{REPORT_UPDATE_UNZIP}, ReportCodes());
        EXPECT_FALSE(fresh.Exists("autoTemp/bin/core.dll")) << "nothing half-written stays";
        EXPECT_FALSE(fresh.Exists("move.xml"));
        EXPECT_EQ(0, started);
    }
}

// The program quits while the list or a file trickles in: the transfer ends at once, without
// a failure shown or reported, and the unfinished file goes.
TEST_F(UpdateBoundsTest, AQuitEndsTheTransfersAtOnce) {
    for (const bool duringTheList : {true, false}) {
        SCOPED_TRACE(duringTheList ? "list" : "file");
        const ProgramFolder fresh;
        update.host().ClearFaults();
        dev.server().Log().Clear();
        view.events.clear();
        PublishList({{Md5Hex("core"), "bin\\core.dll", ""}});
        Serve("bin\\core.dll", std::string(100, 'c'));
        const std::string trickling = duringTheList ? "/autoupdate.xml" : "/files/bin/core.dll";
        update.host().SetFault(trickling, UpdateFault::Trickle(Scaled(kTrickleRealMs), true));
        std::atomic<bool> quitting{false};
        Clock::time_point quitAt;
        std::thread quit([&] {
            // The quit comes while the trickling transfer runs (real time: TLS on a busy
            // machine).
            const Clock::time_point asked = Clock::now() + std::chrono::seconds(60);
            while (update.host().Log().To(trickling).empty() && Clock::now() < asked)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            quitAt = Clock::now();
            quitting = true;
        });
        const int status = CheckAndUpdate([&quitting] { return quitting.load(); });
        const Clock::time_point end = Clock::now();
        quit.join();
        EXPECT_LT(end - quitAt, std::chrono::seconds(2)) << "the transfer ends with the quit";
        if (duringTheList) {
            EXPECT_EQ(UPDATE_STATUS_LIST_UNREACHABLE, status);
        } else {
            EXPECT_EQ(0, status);
            EXPECT_TRUE(view.Of(UPDATE_SINK_FAILED).empty());
            EXPECT_TRUE(view.Of(UPDATE_SINK_ERROR).empty());
            EXPECT_FALSE(fresh.Exists("autoTemp/bin/core.dll"));
        }
        EXPECT_TRUE(ReportCodes().empty());
        EXPECT_EQ(0, started);
    }
}

}  // namespace
}  // namespace updatetest
