/*
 * Checks the data set: the demo set loads with its known accounts and non-empty tables, and a
 * written set reads back to the same JSON text. Inconsistent or malformed sets throw runtime_error
 * with a message naming the offending entry, and versions compare numerically by component.
 */
#include "devserver/data_set.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/devserver_fixture.h"

namespace {

TEST(DataSet, DemoSetLoadsConsistently) {
    const devserver::DataSet d = testsupport::DemoDataSet();
    // FindAccount returns null for an absent username, so each lookup is asserted before use.
    const devserver::Account* demo = d.FindAccount("demo");
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->id, 7);
    EXPECT_EQ(demo->routes.size(), 2u);
    ASSERT_NE(d.FindAccount("expired"), nullptr);
    ASSERT_NE(d.FindAccount("blocked"), nullptr);
    EXPECT_TRUE(d.FindAccount("blocked")->disabled);
    EXPECT_FALSE(d.areas.empty());
    EXPECT_FALSE(d.nodes.empty());
    EXPECT_FALSE(d.products.empty());
    EXPECT_FALSE(d.notices.empty());
    EXPECT_FALSE(d.orders.empty());
    EXPECT_EQ(d.public_ip.location, "中国 广东 深圳 电信");
}

// The written set reads back whole, members the reader would default included.
TEST(DataSet, WrittenSetReadsBackTheSame) {
    devserver::DataSet d = testsupport::DemoDataSet();
    // Each change moves a member away from the demo value or the reader's default, so reading it
    // back proves the member was written.
    d.min_app_version = "3.1.0";
    d.node_page_size = 3;
    d.nodes[0].ping_ip = "";  // read back empty, not as server_ip
    // The embedded quotes and non-ASCII text must survive JSON escaping.
    d.nodes[0].server_name = "深圳\"01\"";
    d.products[0].alipay_price = "";
    d.accounts[0].disabled = true;
    // Appended so the coupon and pay card lists are written non-empty.
    d.coupons.push_back({"C1", 5, 0, true, false});
    d.pay_cards.push_back({"SN1", 7, true});

    const std::string text = d.ToJson();
    const devserver::DataSet back = devserver::DataSet::FromJson(text);
    // Identical text on a second write covers every member, not only the ones checked after it.
    EXPECT_EQ(back.ToJson(), text);
    EXPECT_EQ(back.node_page_size, 3);
    EXPECT_EQ(back.nodes[0].ping_ip, "");
    EXPECT_EQ(back.nodes[0].server_name, "深圳\"01\"");
    EXPECT_EQ(back.products[0].alipay_price, "");
    EXPECT_TRUE(back.accounts[0].disabled);
    ASSERT_FALSE(back.pay_cards.empty());
    EXPECT_EQ(back.pay_cards.back().days, 7);
}

struct BadSet {
    const char* name;
    const char* json;
    const char* fragment;  // expected in the error message
};

TEST(DataSet, InconsistentSetsAreRefusedWithTheEntryNamed) {
    // Each case breaks one rule: JSON syntax, root type, a required member, uniqueness, a value
    // format, a reference across tables, or a member type.
    const BadSet cases[] = {
        {"not JSON", "{", "JSON"},
        {"root array", "[]", "root must be an object"},
        {"missing password", R"({"accounts":[{"id":1,"username":"a"}]})",
         "accounts[0]: missing \"password\""},
        {"duplicate user",
         R"({"accounts":[{"id":1,"username":"a","password":"p"},
                         {"id":2,"username":"a","password":"p"}]})",
         "duplicate username a"},
        {"bad expiry",
         R"({"accounts":[{"id":1,"username":"a","password":"p","expire_time":"tomorrow"}]})",
         "expire_time"},
        {"bad route",
         R"({"accounts":[{"id":1,"username":"a","password":"p","routes":["10.0.0.0"]}]})",
         "is not ip:mask"},
        {"node in unknown area",
         R"({"nodes":[{"id":1,"area_id":"9","server_name":"n","server_ip":"127.0.0.1"}]})",
         "node 1: area_id 9 is not a city"},
        {"city without province", R"({"areas":[{"id":"2","parent_id":"1","name":"c","level":2}]})",
         "area 2: parent_id 1 is not a province"},
        {"order of unknown user",
         R"({"products":[{"id":1,"title":"t"}],
             "orders":[{"id":1,"username":"x","product_id":1,"trade_no":"T1"}]})",
         "order 1: no account \"x\""},
        {"wrong member type", R"({"accounts":[{"id":"one","username":"a","password":"p"}]})",
         "\"id\" must be an integer"},
    };
    for (const BadSet& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            devserver::DataSet::FromJson(c.json);
            // Reached only when FromJson returns instead of throwing.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

TEST(DataSet, VersionsCompareNumerically) {
    // Components compare as numbers, so 9 is less than 10 even though "9" sorts after "1" as text.
    EXPECT_LT(devserver::CompareVersions("1.0.9.0", "1.0.10.0"), 0);
    // Missing trailing components count as zero.
    EXPECT_EQ(devserver::CompareVersions("1.0.3", "1.0.3.0"), 0);
    EXPECT_GT(devserver::CompareVersions("2.0", "1.9.9.9"), 0);
}

}  // namespace
