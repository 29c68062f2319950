/*
 * Tests NoticeReply's readers of notice replies: a list into the three slots, one notice into
 * current, one element into a chosen slot, an XML notice, and fetches through the test server.
 * Marked fills every slot and current with marks, so each test can tell which ones a parse wrote,
 * and refused parses are checked to leave those marks in place. Both fixtures hold a LocalTimeZone
 * named Asia/Shanghai for each test's life, and expected times are computed with ParseDateTime.
 */
#include "service/notice_reply.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/logger.h"
#include "service/local_time_zone.h"
#include "service/service_fixture.h"
#include "service/text_time.h"

namespace {

using servicetest::LocalTimeZone;

// A holder whose notices carry marks, to see which ones a parse changed.
NoticeReply Marked() {
    // Slots 0 to 2 get ids 900, 901 and 902 and current gets 999, all titled kept, so an untouched
    // slot is known by its id.
    NoticeReply feed;
    for (int i = 0; i < 3; ++i) {
        feed.notices[i].id = 900 + i;
        feed.notices[i].title = L"kept";
    }
    feed.current.id = 999;
    feed.current.title = L"kept";
    return feed;
}

constexpr char kNoticeA[] =
    R"({"id":7,"starttime":"2024-01-02 03:04:05","endtime":"2024-02-01 00:00:00",)"
    R"("content":"\u4e2d文 & more","type":2,"num":3,"url":"https://x.example/n?a=1",)"
    R"("title":"标题"})";
// Only id and title, so the second slot gets just these two.
constexpr char kNoticeB[] = R"({"id":8,"title":"B"})";

class NoticeReplyTest : public ::testing::Test {
protected:
    LocalTimeZone zone{"Asia/Shanghai"};
};

TEST_F(NoticeReplyTest, ListFillsAsManyNoticesAsItBringsUpToThree) {
    NoticeReply feed = Marked();
    ASSERT_TRUE(feed.ParseNoticeList(std::string(R"({"code":1,"msg":"ok","data":[)") + kNoticeA +
                                     "," + kNoticeB + "]}"));
    const NoticeInfo& a = feed.notices[0];
    EXPECT_EQ(a.id, 7);
    EXPECT_EQ(a.starttime, ParseDateTime(L"2024-01-02 03:04:05"));
    EXPECT_EQ(a.endtime, ParseDateTime(L"2024-02-01 00:00:00"));
    EXPECT_EQ(a.content.str(), L"中文 & more");
    EXPECT_EQ(a.type, 2);
    EXPECT_EQ(a.num, 3);
    EXPECT_EQ(a.url.str(), L"https://x.example/n?a=1");
    EXPECT_EQ(a.title.str(), L"标题");
    EXPECT_EQ(feed.notices[1].id, 8);
    EXPECT_EQ(feed.notices[1].title.str(), L"B");
    EXPECT_EQ(feed.notices[2].id, 902);  // untouched
    EXPECT_EQ(feed.current.id, 999);

    // Four elements: the first three fill the slots in order and the fourth has no slot.
    std::string four = R"({"code":1,"data":[)";
    for (int i = 0; i < 4; ++i) {
        four += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i + 1) + "}";
    }
    ASSERT_TRUE(feed.ParseNoticeList(four + "]}"));
    EXPECT_EQ(feed.notices[0].id, 1);
    EXPECT_EQ(feed.notices[2].id, 3);
}

// Every refused reply leaves all three slots as marked, even where the first element was good, so
// a list is written only when every element reads. code must be the number 1.
TEST_F(NoticeReplyTest, OnlyCodeOneWithDataSucceedsAndNothingChangesOtherwise) {
    const struct {
        const char* name;
        std::string reply;
    } cases[] = {
        {"code 200", R"({"code":200,"data":[{"id":1}]})"},
        {"code 203", R"({"code":203,"msg":"token","data":[{"id":1}]})"},
        {"no code", R"({"data":[{"id":1}]})"},
        {"code as text", R"({"code":"1","data":[{"id":1}]})"},
        {"no data", R"({"code":1,"msg":"x"})"},
        {"data not a list", R"({"code":1,"data":{"id":1}})"},
        {"not JSON", R"({"code":1,"data":[{"id":1})"},
        {"empty", ""},
        {"element not an object", R"({"code":1,"data":[{"id":1},5]})"},
        {"id as text", R"({"code":1,"data":[{"id":1},{"id":"2"}]})"},
        {"title as number", R"({"code":1,"data":[{"id":1},{"title":5}]})"},
        {"time as number", R"({"code":1,"data":[{"id":1},{"starttime":5}]})"},
        {"bad date", R"({"code":1,"data":[{"id":1},{"endtime":"soon"}]})"},
        {"fractional number", R"({"code":1,"data":[{"num":1.5}]})"},
    };
    for (const auto& c : cases) {
        // A fresh holder per case, so one case's writes cannot hide another's.
        NoticeReply feed = Marked();
        EXPECT_FALSE(feed.ParseNoticeList(c.reply)) << c.name;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(feed.notices[i].id, 900 + i) << c.name;
            EXPECT_EQ(feed.notices[i].title.str(), L"kept") << c.name;
        }
    }
}

TEST_F(NoticeReplyTest, TokenRefusalIsLogged) {
    // LogCapture gathers log lines while it lives; the code 203 reply is refused and the checked
    // text is logged.
    plat::LogCapture log;
    NoticeReply feed;
    EXPECT_FALSE(feed.ParseNotice(R"({"code":203,"msg":"bad token"})"));
    EXPECT_TRUE(log.Contains(L"服务器验证token失败"));
}

// ParseNotice writes current only; slot 0 keeps its mark.
TEST_F(NoticeReplyTest, SingleNoticeFillsCurrent) {
    NoticeReply feed = Marked();
    ASSERT_TRUE(feed.ParseNotice(std::string(R"({"code":1,"data":)") + kNoticeA + "}"));
    EXPECT_EQ(feed.current.id, 7);
    EXPECT_EQ(feed.current.title.str(), L"标题");
    EXPECT_EQ(feed.notices[0].id, 900);

    // Data given as a list, or a url that is not a text, refuses the notice, and current keeps id
    // 7.
    EXPECT_FALSE(feed.ParseNotice(R"({"code":1,"data":[{"id":1}]})"));
    EXPECT_FALSE(feed.ParseNotice(R"({"code":1,"data":{"id":1,"url":[]}})"));
    EXPECT_EQ(feed.current.id, 7);
}

// Here numbers arrive as texts: "12" gives 12, and " 6x" gives 6, with the leading blank skipped
// and the trailing letter ignored. Only slot 1 is written, and the call returns 1.
TEST_F(NoticeReplyTest, NoticeAtReadsStringValuesIntoOneSlot) {
    NoticeReply feed = Marked();
    EXPECT_EQ(feed.ParseNoticeAt(R"({"id":"12","starttime":"2024-01-02 03:04:05",)"
                                 R"("type":"4","num":" 6x","title":"T","url":"u"})",
                                 1),
              1);
    EXPECT_EQ(feed.notices[1].id, 12);
    EXPECT_EQ(feed.notices[1].type, 4);
    EXPECT_EQ(feed.notices[1].num, 6);
    EXPECT_EQ(feed.notices[1].starttime, ParseDateTime(L"2024-01-02 03:04:05"));
    EXPECT_EQ(feed.notices[1].title.str(), L"T");

    const struct {
        const char* json;
        int index;
    } unchanged[] = {
        {R"({"id":"1"})", 3},
        {R"({"id":"1"})", -1},
        {R"({"id":"1")", 0},
        {R"({"id":1})", 0},
        {R"({"id":"1","endtime":"never"})", 0},
        {R"(["id"])", 0},
    };
    // Each refusal here still returns 1. The cases are index 3 or -1 out of range, broken JSON, an
    // id as a number, a bad endtime and a root that is a list. Slot 1 was set above, so only slots
    // 0 and 2 are checked.
    for (const auto& c : unchanged) {
        EXPECT_EQ(feed.ParseNoticeAt(c.json, c.index), 1);
        EXPECT_EQ(feed.notices[0].id, 900) << c.json;
        EXPECT_EQ(feed.notices[2].id, 902) << c.json;
    }
}

// An empty starttime leaves current's 1234, and the type comes from the notype element.
TEST_F(NoticeReplyTest, XmlNoticeFillsCurrentAndKeepsTimesThatAreEmpty) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(
        "<notice><id>5</id><starttime></starttime><endtime>2024-02-01 00:00:00</endtime>"
        "<content>内容</content><notype>3</notype><url>http://u.example/</url><num>9</num>"
        "<title>标题</title></notice>"));
    NoticeReply feed = Marked();
    feed.current.starttime = 1234;
    EXPECT_EQ(feed.ReadNoticeXml(doc.child("notice")), 1);
    EXPECT_EQ(feed.current.id, 5);
    EXPECT_EQ(feed.current.starttime, 1234);
    EXPECT_EQ(feed.current.endtime, ParseDateTime(L"2024-02-01 00:00:00"));
    EXPECT_EQ(feed.current.content.str(), L"内容");
    EXPECT_EQ(feed.current.type, 3);
    EXPECT_EQ(feed.current.url.str(), L"http://u.example/");
    EXPECT_EQ(feed.current.num, 9);
    EXPECT_EQ(feed.current.title.str(), L"标题");

    // Searches go forward only: a child before the last one found is not read; a bad time
    // is kept out.
    ASSERT_TRUE(doc.load_string("<n><title>early</title><id>6</id><starttime>x</starttime></n>"));
    EXPECT_EQ(feed.ReadNoticeXml(doc.child("n")), 1);
    EXPECT_EQ(feed.current.id, 6);
    EXPECT_EQ(feed.current.starttime, 1234);
    EXPECT_EQ(feed.current.title.str(), L"标题");
}

class NoticeFeedFetchTest : public servicetest::ServiceTest {
protected:
    LocalTimeZone zone{"Asia/Shanghai"};
};

// The test server answers the list with a raw 200 reply; the call returns the first slot and posts
// the given body unchanged.
TEST_F(NoticeFeedFetchTest, FetchParsesTheReplyOrReportsTheTransportError) {
    devserver::Fault list =
        devserver::Fault::Raw(std::string(R"({"code":1,"data":[)") + kNoticeA + "]}");
    list.status = 200;
    dev->SetFault("/notice/list", list);
    NoticeReply feed = Marked();
    const NoticeInfo* first = feed.FetchNoticeList(ApiUrl("/notice/list").c_str(), "token=t");
    ASSERT_EQ(first, &feed.notices[0]);
    EXPECT_EQ(first->title.str(), L"标题");
    EXPECT_EQ(dev->Log().To("/notice/list").at(0).body(), "token=t");

    // A reply that does not parse still gives the holder's notice.
    devserver::Fault empty = devserver::Fault::Raw("{}");
    empty.status = 200;
    dev->SetFault("/notice/one", empty);
    EXPECT_EQ(feed.FetchNotice(ApiUrl("/notice/one").c_str(), "token=t"), &feed.current);

    // A 500 status gives nullptr, code 124 and a message holding the status. current keeps its
    // mark, and no error report is sent.
    dev->SetFault("/notice/one", devserver::Fault::Status(500));
    EXPECT_EQ(feed.FetchNotice(ApiUrl("/notice/one").c_str(), "token=t"), nullptr);
    EXPECT_EQ(feed.msg.str(), L"states ：500 noticeurl");
    EXPECT_EQ(feed.code, 124);
    EXPECT_EQ(feed.current.id, 999);
    EXPECT_TRUE(dev->Log().To("/api/error/error-report").empty());  // no report
}

}  // namespace
