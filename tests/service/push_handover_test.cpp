// Received frames: the hand-over to the controller's queue through the push sink with the
// pending flag and its 5 s wait, binary frames, the frames' log lines with secrets masked.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <string>

#include "devserver/push_messages.h"
#include "platform/logger.h"
#include "tests/service/push_fixture.h"

namespace {

using pushtest::FakeTaker;
using pushtest::Frames;
using pushtest::PushTest;
using pushtest::WaitUntil;
using Clock = std::chrono::steady_clock;

// Parses a frame with jsoncpp. A parse failure is a non-fatal test failure that prints the
// parser's errors, and the value is still returned so the caller's member checks fail visibly.
Json::Value ParseFrame(const std::string& frame) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(frame);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors;
    return value;
}

// Gives each notice its own id and title so frames in a row can be told apart; for example, 7
// gives id 7 and title "notice 7".
devserver::PushNotice NoticeNumber(int id) {
    devserver::PushNotice notice;
    notice.id = id;
    notice.title = "notice " + std::to_string(id);
    return notice;
}

using PushHandOver = PushTest;

TEST_F(PushHandOver, TakerWithinTheFirstSecondEndsTheWaitAfterOneSleep) {
    // Real seconds: the gap tells one sleep from two, which a busy machine must not blur.
    plat::SetTimeScale(1.0);
    plat::LogCapture log;
    FakeTaker taker(queue, 100);
    StartAndOpen();
    const std::string frame = devserver::PushNoticeFrame({});
    push().PushText(frame);

    // Each frame produces two sink calls: first the frame itself, then an empty list that empties
    // the queue once the wait on the flag ends.
    ASSERT_TRUE(queue.WaitForCalls(2));
    const auto calls = queue.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].frames, Frames{frame});
    EXPECT_EQ(calls[1].frames, Frames{});  // the queue is emptied at the end
    // The gap lies in [1000, 2000) ticks. The channel sleeps one second at a time while the flag
    // is set, and a taker passing every 100 ms clears it within the first second.
    EXPECT_GE(calls[1].tick - calls[0].tick, 1000u);
    EXPECT_LT(calls[1].tick - calls[0].tick, 2000u);
    EXPECT_EQ(taker.Taken(), Frames{frame});
    EXPECT_EQ(g_bPushMessagePending, 0);
    EXPECT_FALSE(log.Contains(L"处理消息超时"));
}

TEST_F(PushHandOver, WithoutTakerTheFrameIsDroppedAfterFiveSleeps) {
    plat::SetTimeScale(0.01);
    plat::LogCapture log;
    StartAndOpen();
    const std::string frame = devserver::PushKickFrame("offline");
    push().PushText(frame);

    ASSERT_TRUE(queue.WaitForCalls(2));
    const auto calls = queue.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].frames, Frames{frame});
    EXPECT_EQ(calls[1].frames, Frames{});
    // No taker clears the flag, so after at least 5000 ticks the channel gives up. It logs the
    // time-out once and sends the empty list anyway, leaving the flag still set.
    EXPECT_GE(calls[1].tick - calls[0].tick, 5000u);
    EXPECT_EQ(log.Count(L"处理消息超时"), 1u);
    EXPECT_TRUE(queue.Get().empty());
    EXPECT_EQ(g_bPushMessagePending, 1);  // nobody took it
}

TEST_F(PushHandOver, FramesInARowAreHandedOverOneAtATime) {
    plat::SetTimeScale(0.05);
    FakeTaker taker(queue, 100);
    StartAndOpen();
    const Frames frames = {devserver::PushNoticeFrame(NoticeNumber(1)),
                           devserver::PushNoticeFrame(NoticeNumber(2)),
                           devserver::PushHeartbeatFrame()};
    for (const auto& frame : frames)
        push().PushText(frame);

    // Three frames make six calls. Calls 2i and 2i+1 belong to frame i, so a frame is handed over
    // only after the previous one's wait has ended.
    ASSERT_TRUE(queue.WaitForCalls(6));
    EXPECT_EQ(taker.Taken(), frames);
    const auto calls = queue.Calls();
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(calls[2 * i].frames, Frames{frames[i]});
        EXPECT_EQ(calls[2 * i + 1].frames, Frames{});
    }
}

TEST_F(PushHandOver, BinaryFrameIsKeptAsHexAndNotQueued) {
    plat::SetTimeScale(0.01);
    StartAndOpen();
    // Bytes 0x01 and 0xAB are kept as upper-case two-digit hex, each followed by a space, giving
    // "01 AB ". The flag is set, but the queue receives no call.
    push().PushBinary(std::string("\x01\xAB", 2));
    std::string message;
    ASSERT_TRUE(WaitUntil([&] { return PushFirstMessage(message); }));
    EXPECT_EQ(message, "01 AB ");
    EXPECT_EQ(g_bPushMessagePending, 1);

    // The next text frame is the first thing the queue sees.
    const std::string text = devserver::PushHeartbeatFrame();
    push().PushText(text);
    // The text frame makes the first queue calls, so calls[0] is the text and not the binary
    // frame.
    ASSERT_TRUE(queue.WaitForCalls(2));
    EXPECT_EQ(queue.Calls()[0].frames, Frames{text});
    // The kept binary dump is cleared by the text frame's hand-over.
    EXPECT_FALSE(PushFirstMessage(message));  // emptied after the hand-over
}

// Nothing reads a binary frame: the dump of its first kilobyte is all that is kept.
TEST_F(PushHandOver, OfALongBinaryFrameOnlyItsStartIsKept) {
    plat::SetTimeScale(0.01);
    StartAndOpen();
    push().PushBinary(std::string(100000, '\x7F'));
    std::string message;
    ASSERT_TRUE(WaitUntil([&] { return PushFirstMessage(message); }));
    std::string dump;
    // Only the first kPushBinaryDumpBytes of the 100000 bytes are dumped, each as "7F ".
    for (size_t i = 0; i < kPushBinaryDumpBytes; ++i)
        dump += "7F ";
    EXPECT_EQ(message, dump);
}

// A frame of the bound is handed over whole; one longer is not read: the channel closes as
// too big (1009), and the log says so.
TEST_F(PushHandOver, AFramePastTheBoundClosesTheChannel) {
    plat::SetTimeScale(0.01);
    plat::LogCapture log;
    FakeTaker taker(queue, 100);
    StartAndOpen();
    // Megabytes through the devserver and the channel: real work, slow under a sanitizer.
    const std::chrono::seconds carried(90);
    // A frame of exactly kMaxPushMessageBytes is handed over whole, and the connection stays open;
    // the 90 s limit covers slow builds.
    const std::string whole(kMaxPushMessageBytes, 'a');
    push().PushText(whole);
    ASSERT_TRUE(queue.WaitForCalls(2, carried));
    EXPECT_EQ(queue.Calls()[0].frames, Frames{whole});
    EXPECT_EQ(PushStatus(), "Open");

    // One byte over the bound closes the channel without another queue call, so the call count
    // stays at two, and the log names the byte bound.
    push().PushText(whole + "a");
    ASSERT_TRUE(WaitForStatus("Closed", carried)) << PushStatus();
    EXPECT_TRUE(log.Contains(L"推送消息超过2097152字节，连接已关闭"));
    EXPECT_EQ(queue.Calls().size(), 2u);
}

TEST_F(PushHandOver, LoggedFramesHaveTokensAndPasswordsMasked) {
    plat::SetTimeScale(0.05);
    plat::LogCapture log;
    FakeTaker taker(queue, 100);
    StartAndOpen();
    devserver::PushRouting routing;
    routing.token = "tok-7c1d9e55aa";
    // The first frame carries a token in its routing, the second a password inside data, and the
    // third raw UTF-8.
    const Frames frames = {
        devserver::PushHeartbeatFrame(routing),
        "{\"code\":1,\"data\":{\"password\":\"hunter2-secret\",\"global\":{\"method\":\"user\"}}}",
        "{\"title\":\"\xE5\x85\xAC\xE5\x91\x8A\"}"};
    for (const auto& frame : frames)
        push().PushText(frame);
    ASSERT_TRUE(queue.WaitForCalls(6));

    // Masking applies to the log lines only; the taker receives every frame byte for byte.
    EXPECT_EQ(taker.Taken(), frames);  // the queue gets the frames whole
    EXPECT_EQ(log.Count(L"收到消息："), 3u);
    // The secret values never reach the log; each value is written as "***".
    EXPECT_FALSE(log.Contains(L"tok-7c1d9e55aa"));
    EXPECT_FALSE(log.Contains(L"hunter2-secret"));
    EXPECT_TRUE(log.Contains(L"\"token\":\"***\""));
    EXPECT_TRUE(log.Contains(L"\"password\":\"***\""));
    EXPECT_TRUE(log.Contains(L"收到消息：{\"title\":\"公告\"}"));  // read as UTF-8
}

TEST_F(PushHandOver, ServerMessagesCarryTheirRouting) {
    plat::SetTimeScale(0.05);
    FakeTaker taker(queue, 100);
    StartAndOpen();
    struct Case {
        std::string frame;
        const char* method;
        const char* action;
    };
    // Each case pairs a frame builder with the method and action its data.global member must
    // carry.
    const Case cases[] = {
        {devserver::PushNoticeFrame(NoticeNumber(7)), "message", "notice"},
        {devserver::PushHeartbeatFrame(), "ping", "from_server"},
        {devserver::PushKickFrame("change_password"), "cmd", "offline"},
        {devserver::PushErrorFrame("bad token"), "error", "error"},
    };
    for (const auto& c : cases)
        push().PushText(c.frame);
    // Two calls per frame, as in the other hand-over tests.
    ASSERT_TRUE(queue.WaitForCalls(2 * std::size(cases)));
    const Frames taken = taker.Taken();
    ASSERT_EQ(taken.size(), std::size(cases));
    for (size_t i = 0; i < taken.size(); ++i) {
        SCOPED_TRACE(cases[i].method);
        const Json::Value message = ParseFrame(taken[i]);
        EXPECT_EQ(message["code"].asInt(), 1);
        const Json::Value& global = message["data"]["global"];
        EXPECT_EQ(global["method"].asString(), cases[i].method);
        EXPECT_EQ(global["action"].asString(), cases[i].action);
        // Every frame's routing carries a non-empty token and client_id.
        EXPECT_FALSE(global["token"].asString().empty());
        EXPECT_FALSE(global["client_id"].asString().empty());
    }
    const Json::Value notice = ParseFrame(taken[0])["data"];
    EXPECT_EQ(notice["id"].asInt(), 7);
    EXPECT_EQ(notice["title"].asString(), "notice 7");
    // The notice data must have each of these members, whatever their values.
    for (const char* member : {"num", "content", "url", "start_at", "end_at"})
        EXPECT_TRUE(notice.isMember(member)) << member;
    // The kick frame's reason is carried in data.from.
    EXPECT_EQ(ParseFrame(taken[2])["data"]["from"].asString(), "change_password");
}

TEST_F(PushHandOver, WithoutASinkFramesAreLoggedAndDroppedAtOnce) {
    // With no sink, frames are logged and dropped at once, without setting the flag or waiting.
    SetPushMessageSink(nullptr);
    plat::LogCapture log;
    StartAndOpen();
    push().PushText(devserver::PushHeartbeatFrame());
    push().PushText(devserver::PushKickFrame("offline"));
    // No wait for a taker: both are logged well within one hand-over's 5 s.
    EXPECT_TRUE(WaitUntil([&] { return log.Count(L"收到消息：") == 2; }, std::chrono::seconds(3)));
    EXPECT_EQ(g_bPushMessagePending, 0);
    std::string message;
    EXPECT_FALSE(PushFirstMessage(message));
}

TEST_F(PushHandOver, StopEndsAWaitingHandOver) {
    StartAndOpen();
    const std::string frame = devserver::PushHeartbeatFrame();
    push().PushText(frame);
    // The first call means the channel is now waiting on the flag, which nothing clears because
    // there is no taker.
    ASSERT_TRUE(queue.WaitForCalls(1));

    const auto start = Clock::now();
    // The stop cuts that wait short. The channel still makes the closing empty call, so the queue
    // ends empty.
    PushStop();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));  // not the 5 s wait
    ASSERT_TRUE(queue.WaitForCalls(2));
    EXPECT_EQ(queue.Calls()[1].frames, Frames{});
    EXPECT_TRUE(queue.Get().empty());
}

}  // namespace
