// The update host's posts on the control site (tests under Wine drive the host of a devserver
// program through them), against an in-process host: what they set shows in the host's
// replies over TLS, what they read matches.
#include "devserver/update_control_posts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "devserver/hex_bytes.h"
#include "devserver/served_update_host.h"
#include "platform/text.h"
#include "support/devserver_fixture.h"
#include "support/temp_dir.h"
#include "tests/devserver/raw_client.h"
#include "tests/devserver/tls_fetch.h"

namespace {

using devserver::kSiteUpdate;
using devserver::kSiteUpdateFallback;
using devserver::ToHex;
using devtest::Fetched;
using devtest::ParseJson;

// Members are built in the order they are declared: caFile needs dir, and control is made from
// dev's server, so that order must be kept.
class UpdateControlPosts : public ::testing::Test {
protected:
    // The update posts are added before Start, and the host's CA is written so that Fetch trusts
    // only it.
    void SetUp() override {
        devserver::AddUpdateHostPosts(control, updates.host(), updates.identity());
        control.Start();
        std::ofstream(caFile, std::ios::binary) << updates.caPem();
    }

    // Returns the raw reply for checks on status; ControlJson instead expects 200 and returns the
    // parsed body.
    devtest::RawReply Control(const std::string& path, const std::string& json = "") {
        return devtest::PostControl(control.Host(), path, json);
    }
    Json::Value ControlJson(const std::string& path, const std::string& json = "") {
        return devtest::PostControlJson(control.Host(), path, json);
    }

    // A GET over the platform's TLS client, trusting the host's CA only.
    Fetched Fetch(const std::string& site, const std::string& path) const {
        // The site name is turned into the host's own host:port for that site.
        return devtest::FetchTrusting(plat::Utf8ToWide("https://" + updates.HostOf(site) + path),
                                      plat::Utf8ToWide(caFile));
    }

    testsupport::TempDir dir;
    const std::string caFile = dir.file("ca.pem");
    testsupport::DevServer dev;
    devserver::ServedUpdateHost updates;
    devserver::ControlSite control{dev.server()};
};

TEST_F(UpdateControlPosts, HostsAndIdentitiesAreTheHostsOwn) {
    const Json::Value hosts = ControlJson("/update/hosts");
    EXPECT_EQ(hosts["update"].asString(), updates.HostOf(kSiteUpdate));
    EXPECT_EQ(hosts["update_fallback"].asString(), updates.HostOf(kSiteUpdateFallback));
    EXPECT_EQ(hosts["ca"].asString(), updates.caPem());
    EXPECT_EQ(hosts["cert"].asString(), updates.identity().certPem);
    EXPECT_EQ(hosts["key"].asString(), updates.identity().keyPem);

    // A new identity comes back without replacing the host's, since its key and CA differ from the
    // host's.
    const Json::Value other = ControlJson("/update/identity", R"({"ca_name":"Other CA"})");
    EXPECT_EQ(other["ca"].asString().rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
    EXPECT_NE(other["ca"].asString(), updates.caPem());
    EXPECT_NE(other["key"].asString(), updates.identity().keyPem);
}

TEST_F(UpdateControlPosts, ContentIsPutListedRemovedAndLogged) {
    // The length argument is needed because the literal holds a zero byte; the content is 6 bytes.
    const std::string bytes("core\0\xff", 6);
    // With "more": true, the first 5 bytes are held as a piece and not served, which the 404 below
    // checks. The second put adds the last byte and completes the file.
    ControlJson("/update/put", R"({"path":"/files/bin/core.dll","bytes":")" +
                                   ToHex(bytes.substr(0, 5)) + R"(","more":true})");
    EXPECT_EQ(Fetch(kSiteUpdate, "/files/bin/core.dll").status, 404u) << "a piece is held";
    ControlJson("/update/put",
                R"({"path":"/files/bin/core.dll","bytes":")" + ToHex(bytes.substr(5)) + R"("})");
    EXPECT_EQ(Fetch(kSiteUpdate, "/files/bin/core.dll").body, bytes);
    // Each entry is a pair of name and digest. The list fetched from the fallback must equal
    // UpdateListXml built with the primary host's /files/ base.
    ControlJson("/update/list", R"({"files":[["bin/core.dll","0a"],["a.txt","0b"]]})");
    const Fetched list = Fetch(kSiteUpdateFallback, "/autoupdate.xml");
    ASSERT_EQ(list.error, 0u);
    EXPECT_EQ(list.body,
              devserver::UpdateListXml("https://" + updates.HostOf(kSiteUpdate) + "/files/",
                                       {{"bin/core.dll", "0a"}, {"a.txt", "0b"}}));
    // a.txt is put so that the clear below has a second file to remove.
    ControlJson("/update/put", R"({"path":"/files/a.txt","bytes":"61"})");

    ControlJson("/update/put", R"({"path":"/x","bytes":"7879"})");
    EXPECT_EQ(Fetch(kSiteUpdate, "/x").body, "xy");
    ControlJson("/update/remove", R"({"path":"/x"})");
    EXPECT_EQ(Fetch(kSiteUpdate, "/x").status, 404u);
    ControlJson("/update/clear");
    EXPECT_EQ(Fetch(kSiteUpdate, "/files/a.txt").status, 404u);

    // The log stores paths as hex, hence ToHex("/x"). The two /x entries are the two fetches of
    // /x.
    const Json::Value log = ControlJson("/update/log", R"({"path":"/x"})");
    ASSERT_EQ(log["requests"].size(), 2u);
    EXPECT_EQ(log["requests"][0]["path"].asString(), ToHex("/x"));
    EXPECT_EQ(log["requests"][0]["site"].asString(), kSiteUpdate);
    // The total of 6 counts every fetch so far: two of core.dll, the list, two of /x and a.txt.
    EXPECT_EQ(ControlJson("/update/log")["requests"].size(), 6u);
    // A count that is already met answers ok at once. After the log is cleared, a count of 1 is
    // not met within 10 ms, so the answer is false.
    EXPECT_TRUE(ControlJson("/update/log/wait", R"({"path":"/x","count":2,"timeout_ms":10})")["ok"]
                    .asBool());
    ControlJson("/update/log/clear");
    EXPECT_EQ(ControlJson("/update/log")["requests"].size(), 0u);
    EXPECT_FALSE(ControlJson("/update/log/wait", R"({"path":"/x","count":1,"timeout_ms":10})")["ok"]
                     .asBool());
}

TEST_F(UpdateControlPosts, FaultsAndRefusalShapeTheRepliesUntilCleared) {
    ControlJson("/update/put", R"({"path":"/f","bytes":"616263646566"})");

    // Limited to the update site, the 503 leaves the fallback serving the file.
    ControlJson("/update/fault", R"({"path":"/f","status":503,"site":"update"})");
    EXPECT_EQ(Fetch(kSiteUpdate, "/f").status, 503u);
    EXPECT_EQ(Fetch(kSiteUpdateFallback, "/f").body, "abcdef") << "the other site is untouched";

    ControlJson("/update/fault", R"({"path":"/f","truncate_after":2})");
    const Fetched cut = Fetch(kSiteUpdate, "/f");
    // Any nonzero error passes; the body is only checked to be incomplete.
    EXPECT_NE(cut.error, 0u) << "a short body is an error";
    EXPECT_NE(cut.body, "abcdef");

    ControlJson("/update/fault", R"({"path":"/f","status":404,"times":1})");
    EXPECT_EQ(Fetch(kSiteUpdate, "/f").status, 404u);
    EXPECT_EQ(Fetch(kSiteUpdate, "/f").body, "abcdef") << "only once";

    ControlJson("/update/fault", R"({"path":"/f","drop":true})");
    EXPECT_NE(Fetch(kSiteUpdate, "/f").error, 0u);
    // Clearing by path is tried here, and clearing all faults after no_length; each clear gives
    // the full body back.
    ControlJson("/update/fault/clear", R"({"path":"/f"})");
    EXPECT_EQ(Fetch(kSiteUpdate, "/f").body, "abcdef");
    ControlJson("/update/fault", R"({"path":"/f","no_length":true})");
    ControlJson("/update/fault/clear");
    EXPECT_EQ(Fetch(kSiteUpdate, "/f").body, "abcdef");

    // Refusing one site leaves the other serving.
    ControlJson("/update/refusing", R"({"site":"update","refusing":true})");
    EXPECT_NE(Fetch(kSiteUpdate, "/f").error, 0u);
    EXPECT_EQ(Fetch(kSiteUpdateFallback, "/f").body, "abcdef");
    ControlJson("/update/refusing", R"({"site":"update","refusing":false})");
    EXPECT_EQ(Fetch(kSiteUpdate, "/f").body, "abcdef");
}

TEST_F(UpdateControlPosts, BadRequestsAreRefusedWithTheReason) {
    const struct {
        std::string path;
        std::string body;
    } cases[] = {
        {"/update/put", R"({"path":"/x"})"},                    // no bytes
        {"/update/put", R"({"path":"/x","bytes":"abc"})"},      // odd hex
        {"/update/put", R"({"path":1,"bytes":"61"})"},          // path no string
        {"/update/list", R"({"files":[["a.txt"]]})"},           // no pair
        {"/update/list", R"({"files":[["a.txt",1]]})"},         // digest no string
        {"/update/fault", R"({"status":404})"},                 // no path
        {"/update/fault", R"({"path":"/x","location":1})"},     // location no string
        {"/update/identity", "{}"},                             // no name
        {"/update/log/wait", R"({"count":1,"timeout_ms":1})"},  // no path
    };
    // Each body is malformed in one way, and each must be answered with 400 and a non-empty
    // reason.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.body);
        const devtest::RawReply reply = Control(c.path, c.body);
        EXPECT_EQ(reply.status, 400);
        EXPECT_FALSE(reply.body.empty());
    }
    // The list still answers 200 after all the refused posts.
    EXPECT_EQ(Fetch(kSiteUpdate, "/autoupdate.xml").status, 200u) << "nothing was changed";
}

}  // namespace
