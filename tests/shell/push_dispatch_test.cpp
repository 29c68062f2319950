// The push messages: what the client sends and the dispatch of received frames.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "common/user_state.h"
#include "service/notice_info.h"
#include "ui/shell/push/push_dispatch.h"

namespace {

// Fixture whose PushActions append a tag to calls for each action taken, so that a test can check
// both which actions a frame triggered and the order they came in.
class PushDispatch : public ::testing::Test {
protected:
    // Clears the routing globals and the pending flag before each test; TearDown runs this again
    // so nothing carries into the next suite.
    void SetUp() override {
        g_strPushFrom = L"";
        g_strPushToken = L"";
        CommonHelper::strClientId = L"";
        g_bPushMessagePending = 0;
        actions.sendOnline = [this] {
            calls.push_back("online");
            return true;
        };
        actions.sendPong = [this] {
            calls.push_back("pong");
            return true;
        };
        // The tag reads g_strPushFrom when the kick runs, so it shows the reason that was stored
        // before or during dispatch.
        actions.kick = [this] { calls.push_back("kick:" + Utf8(g_strPushFrom)); };
        actions.notice = [this](NoticeInfo& n) {
            calls.push_back("notice");
            notice = n;
        };
    }
    void TearDown() override { SetUp(); }

    // Narrows the text one character at a time, keeping those below 0x80 and turning every other
    // one into '?'; this is enough for the ASCII reasons used here.
    static std::string Utf8(const SOUI::SStringW& text) {
        std::string out;
        for (wchar_t c : text.str())
            out += static_cast<char>(c < 0x80 ? c : '?');
        return out;
    }
    // The extra text is placed just before "global", so it must end with a comma: Frame(1, "cmd",
    // "offline", "\"from\":\"offline\",") yields data {"from":"offline","global":{...}}.
    static std::string Frame(int code, const std::string& method, const std::string& action,
                             const std::string& extra = "") {
        return "{\"code\":" + std::to_string(code) + ",\"data\":{" + extra +
               "\"global\":{\"method\":\"" + method + "\",\"action\":\"" + action +
               "\",\"token\":\"tok-1\",\"client_id\":\"AbC1\"}}}";
    }
    PushResult Run(const std::string& frame) { return DispatchPushMessage(frame, actions); }

    PushActions actions;
    std::vector<std::string> calls;
    NoticeInfo notice;
};

// Codes 2 and -1 still answer a ping but report kOtherCode, while -2 sends online in place of
// pong. Text before the braces and a code given as a string are accepted. Malformed or non-object
// input gives kNotJson, and fields of the wrong type or bytes that are not UTF-8 are ignored.
TEST_F(PushDispatch, DispatchTable) {
    const struct {
        std::string frame;
        PushResult result;
        std::vector<std::string> calls;
    } cases[] = {
        {Frame(1, "ping", "from_server"), PushResult::kHandled, {"pong"}},
        {Frame(1, "user", "online"), PushResult::kHandled, {}},
        {Frame(1, "message", "broadcast"), PushResult::kHandled, {}},
        {Frame(1, "cmd", "offline", "\"from\":\"offline\","),
         PushResult::kHandled,
         {"kick:offline"}},
        {Frame(1, "CMD", "offline"), PushResult::kHandled, {}},  // exact comparison
        {Frame(2, "ping", "from_server"), PushResult::kOtherCode, {"pong"}},
        {Frame(-2, "ping", "from_server"), PushResult::kRenewed, {"online"}},
        {Frame(-1, "ping", "from_server"), PushResult::kOtherCode, {"pong"}},
        {"{\"code\":1}", PushResult::kHandled, {}},
        {"noise before {\"code\":\"1\",\"data\":{\"global\":{\"method\":\"ping\",\"action\":"
         "\"from_server\"}}}",
         PushResult::kHandled,
         {"pong"}},
        {"not json at all", PushResult::kNotJson, {}},
        {"{\"code\":1,", PushResult::kNotJson, {}},
        {"[1,2]", PushResult::kNotJson, {}},
        {"{\"code\":1,\"data\":[]}", PushResult::kHandled, {}},
        {"{\"code\":1,\"data\":{\"global\":{\"method\":{},\"action\":7}}}",
         PushResult::kHandled,
         {}},
        {std::string("{\"code\":1,\"data\":{\"title\":\"\xff\xfe\"}}"), PushResult::kHandled, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        // Cleared for each case so that only the actions of that frame are compared.
        calls.clear();
        EXPECT_EQ(Run(c.frame), c.result);
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(PushDispatch, RoutingValuesAreKeptAndClientIdComparedWithoutCase) {
    Run(Frame(1, "user", "online", "\"from\":\"change_password\","));
    EXPECT_EQ(g_strPushToken, SOUI::SStringW(L"tok-1"));
    EXPECT_EQ(g_strPushFrom, SOUI::SStringW(L"change_password"));
    EXPECT_EQ(CommonHelper::strClientId, SOUI::SStringW(L"AbC1"));
    // The same id in different case leaves the stored value as first received.
    Run("{\"code\":1,\"data\":{\"global\":{\"client_id\":\"ABC1\"}}}");
    EXPECT_EQ(CommonHelper::strClientId, SOUI::SStringW(L"AbC1"));
    // A kick without "from" uses the last reason received.
    Run(Frame(1, "cmd", "offline"));
    EXPECT_EQ(calls.back(), "kick:change_password");
}

TEST_F(PushDispatch, ErrorClearsThePendingFlag) {
    g_bPushMessagePending = 1;
    // An error frame clears the flag even though no action is recorded for it.
    Run(Frame(1, "error", "error"));
    EXPECT_EQ(g_bPushMessagePending.load(), 0);
}

TEST_F(PushDispatch, NoticeIsFilledFromData) {
    // A start time that parses gives a nonzero value, while the unparsable end time falls back to
    // 0.
    Run("{\"code\":1,\"data\":{\"id\":\"7\",\"num\":2,\"title\":\"\xe7\xbb\xb4\xe6\x8a\xa4\","
        "\"content\":\"c\",\"url\":\"https://x/\",\"start_at\":\"2024-01-01 00:00:00\","
        "\"end_at\":\"bad date\",\"global\":{\"method\":\"message\",\"action\":\"notice\"}}}");
    ASSERT_EQ(calls, std::vector<std::string>{"notice"});
    EXPECT_EQ(notice.id, 7);
    EXPECT_EQ(notice.num, 2);
    EXPECT_EQ(notice.title, SOUI::SStringW(L"维护"));  // decoded as UTF-8
    EXPECT_EQ(notice.url, SOUI::SStringW(L"https://x/"));
    EXPECT_NE(notice.starttime, 0);
    EXPECT_EQ(notice.endtime, 0);
    // The type stays 0 because the frame carries no type field.
    EXPECT_EQ(notice.type, 0);
}

TEST_F(PushDispatch, OutgoingMessages) {
    g_strUserId = L"10001";
    g_strToken = L"login-token";
    g_strPushToken = L"";
    const auto parse = [](const std::string& text) {
        Json::Value root;
        Json::CharReaderBuilder builder;
        std::string errors;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors));
        return root;
    };
    const Json::Value offline = parse(BuildPushOffline());
    // jsoncpp returns member names in sorted order, so this checks that the offline message has
    // exactly these three keys.
    EXPECT_EQ(offline.getMemberNames(), (std::vector<std::string>{"action", "method", "user_id"}));
    // The user id is sent scrambled with the field key, not as plain text.
    EXPECT_EQ(offline["user_id"].asString(), XorHexEncode(FieldKey(), "10001"));
    const Json::Value online = parse(BuildPushOnline());
    EXPECT_EQ(online.size(), 8u);
    EXPECT_EQ(online["token"].asString(), "login-token");
    EXPECT_EQ(online["device_type"].asInt(), 4);
    const Json::Value pong = parse(BuildPushPong(true));
    EXPECT_EQ(pong["token"].asString(), "");  // no token received yet
    EXPECT_EQ(pong["method"].asString(), "ping");
    EXPECT_EQ(pong["action"].asString(), "index");
    // The flag passed to BuildPushPong appears as is_connecting, here 1.
    EXPECT_EQ(pong["is_connecting"].asInt(), 1);
    // SetUp does not reset these two globals, so the test clears them itself.
    g_strUserId = L"";
    g_strToken = L"";
}

}  // namespace
