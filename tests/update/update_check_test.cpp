/*
 * Tests the update check: parsing the published list, hashing the program folder, comparing the
 * two, choosing the checker class, and running Check against a TLS update host with a primary and
 * a fallback address. The parse and scan tests drive a bare CAutoUpdate through ParseListXml,
 * ScanLocalFiles and Diff. The UpdateCheckTest cases use the fixture's update host, service double
 * and program folder, call only Check, and then read m_nStatus, m_bNeedUpdate and m_strError, the
 * host's request log and the error reports the service received.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <typeinfo>

#include "platform/logger.h"
#include "update/auto_update.h"
#include "update_fixture.h"

namespace updatetest {
namespace {

using devserver::kSiteUpdate;
using devserver::kSiteUpdateFallback;
using devserver::UpdateFault;

#ifdef _WIN32
// Lets the no-answer test expect a request to reach a host with a refused certificate on Windows
// only.
constexpr bool kWindowsBuild = true;
#else
constexpr bool kWindowsBuild = false;
#endif

// Widens byte by byte, so it is right only for ASCII text such as the digests, URLs and paths
// built here.
std::wstring W(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// The file listed before <url> is not counted, so only the four after it appear. A '/' in a path
// becomes '\', digests are lowered, and a zip value other than "1", or no zip value at all, gives
// 0.
TEST(UpdateListParse, ReadsFilesAfterTheBaseOnly) {
    ProgramFolder app;
    CAutoUpdate update;
    const std::wstring list =
        L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        L"<update>\n"
        L"  <file md5=\"00000000000000000000000000000000\" path=\"before.txt\" zip=\"0\"/>\n"
        L"  <url>https://127.0.0.1:1/files/</url>\n"
        L"  <file md5=\"9E107D9D372BB6826BD81D3542A419D6\" path=\"bin\\core.dll\" zip=\"0\"/>\n"
        L"  <file md5=\"e4d909c290d0fb1ca068ffaddf22cbd0\" path=\"lang/cn.dat.zip\" zip=\"1\"/>\n"
        L"  <file md5=\"d41d8cd98f00b204e9800998ecf8427e\" path=\"readme.txt\" zip=\"true\"/>\n"
        L"  <file md5=\"d41d8cd98f00b204e9800998ecf8427f\" path=\"\u6587.txt\"/>\n"
        L"</update>\n";
    ASSERT_TRUE(update.ParseListXml(list)) << update.m_strError.c_str();
    EXPECT_EQ(L"https://127.0.0.1:1/files/", update.BaseUrl());
    const auto& entries = update.ListEntries();
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ(L"9e107d9d372bb6826bd81d3542a419d6", entries[0].md5) << "digests in lower case";
    EXPECT_EQ(L"bin\\core.dll", entries[0].path);
    EXPECT_EQ(L"lang\\cn.dat.zip", entries[1].path);
    EXPECT_EQ(1, entries[1].zip);
    EXPECT_EQ(0, entries[2].zip) << "only \"1\" means an archive";
    EXPECT_EQ(0, entries[3].zip);
    EXPECT_EQ(L"\u6587.txt", entries[3].path);

    // A list with a base and no files is valid and leaves no entries.
    ASSERT_TRUE(update.ParseListXml(L"<update><url>https://h/</url></update>"));
    EXPECT_TRUE(update.ListEntries().empty());
}

// Each list is refused with an error that starts with the given text. "/etc/x" is reported as
// \etc\x, so a path is checked after '/' becomes '\'. Climbing, rooted, drive, doubled-separator,
// device-named and dot- or space-ended parts are all refused, including after ".zip" is taken off
// an archive's path.
TEST(UpdateListParse, RefusesUnusableLists) {
    ProgramFolder app;
    const struct {
        std::wstring xml;
        std::wstring error;  // start of the error text
    } cases[] = {
        {L"<update><url>https://h/</url>", L"proxy xml :webbformed "},
        {L"not xml at all <", L"proxy xml :webbformed "},
        {L"<list><url>https://h/</url></list>", L"xml :update "},
        {L"<update><file md5=\"a\" path=\"x\"/></update>", L"xml :url "},
        {L"<update><url>http://h/files/</url></update>", L"xml :url http://h/files/"},
        {L"<update><url>file:///etc/</url></update>", L"xml :url file:///etc/"},
        {L"<update><url>https://h/</url><file md5=\"a\" path=\"..\\..\\evil.txt\"/></update>",
         L"xml :path ..\\..\\evil.txt"},
        {L"<update><url>https://h/</url><file md5=\"a\" path=\"/etc/x\"/></update>",
         L"xml :path \\etc\\x"},
        {L"<update><url>https://h/</url><file md5=\"a\" path=\"C:\\x\"/></update>",
         L"xml :path C:\\x"},
        {L"<update><url>https://h/</url><file md5=\"a\" path=\"a\\\\b\"/></update>",
         L"xml :path a\\\\b"},
        {L"<update><url>https://h/</url><file md5=\"a\"/></update>", L"xml :path "},
        {L"<update><url>https://h/</url><file md5=\"a\" path=\"x\\.zip\" zip=\"1\"/></update>",
         L"xml :path x\\.zip"},
        {L"<update><url>https://h/</url><file md5=\"a\" path=\"bin\\NUL.dll\"/></update>",
         L"xml :path bin\\NUL.dll"},
        {L"<update><url>https://h/</url><file md5=\"a\" path=\"lang.\\cn\"/></update>",
         L"xml :path lang.\\cn"},
        {L"<update><url>https://h/</url><file md5=\"a\" path=\"com1.dat.zip\" zip=\"1\"/>"
         L"</update>",
         L"xml :path com1.dat.zip"},
        {L"<update><url>https://h/</url><file md5=\"a\" path=\"x .zip\" zip=\"1\"/></update>",
         L"xml :path x .zip"},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, so no entry or error from the previous case remains.
        CAutoUpdate update;
        EXPECT_FALSE(update.ParseListXml(c.xml)) << c.xml.c_str();
        // rfind from position 0 returns 0 only when the error begins with the expected text.
        EXPECT_EQ(0u, update.m_strError.str().rfind(c.error, 0))
            << update.m_strError.c_str() << " for " << c.xml.c_str();
        EXPECT_TRUE(update.ListEntries().empty());
    }
}

// Files are keyed by content digest, so "same" in two places gives one entry. autoTemp folders at
// any depth and names starting with a dot are left out, which leaves two entries.
TEST(UpdateScan, HashesByDigestSkippingTempAndDotNames) {
    ProgramFolder app;
    app.Write("a.txt", "same");
    app.Write("copy/b.txt", "same");
    app.Write("sub/deep/c.bin", "see");
    app.Write("autoTemp/t.bin", "temp");
    app.Write("sub/autoTemp/t2.bin", "temp2");
    app.Write(".hidden/h.bin", "hidden");
    app.Write("sub/.dot", "dot");

    CAutoUpdate update;
    ASSERT_TRUE(update.ScanLocalFiles(update.AppDir()));
    const auto& local = update.LocalFiles();
    EXPECT_EQ(2u, local.size());
    ASSERT_TRUE(local.count(W(Md5Hex("same"))));
    ASSERT_TRUE(local.count(W(Md5Hex("see"))));
    // The value is the path relative to the program folder, with '\' separators.
    EXPECT_EQ(L"sub\\deep\\c.bin", local.at(W(Md5Hex("see"))));

    // Case of the listed digest does not matter; content elsewhere counts; archives drop
    // ".zip" from their move path.
    ASSERT_TRUE(
        update.ParseListXml(W(ListXml("https://h/", {{Md5Hex("same"), "other\\place.txt", ""},
                                                     {"", "x.txt", ""},
                                                     {[] {
                                                          // Upper-cases the digest to show that the lookup
                                                          // ignores case.
                                                          std::string up = Md5Hex("see");
                                                          for (char& c : up)
                                                              c = static_cast<char>(toupper(c));
                                                          return up;
                                                      }(),
                                                      "sub\\deep\\c.bin", ""},
                                                     {Md5Hex("temp"), "autoTemp2\\t.bin", "0"},
                                                     {Md5Hex("new"), "lang\\cn.dat.zip", "1"},
                                                     {Md5Hex("new2"), "lang\\two.zip", "1"}}))));
    // Trace: "same" and "see" are found locally, so they are not fetched. x.txt has an empty
    // digest, the temp content was never scanned (autoTemp2 is not the temp folder), and both
    // archives are new. That makes four fetches, two of them archives, whose move paths drop
    // ".zip".
    update.Diff();
    EXPECT_EQ(1, update.m_bNeedUpdate);
    EXPECT_EQ(2, update.GetZipCount());
    ASSERT_EQ(4u, update.FetchList().size());
    const auto& moves = update.MoveList();
    ASSERT_EQ(4u, moves.size());
    EXPECT_EQ(L"x.txt", moves[0].path);
    EXPECT_EQ(L"autoTemp2\\t.bin", moves[1].path);
    EXPECT_EQ(L"lang\\cn.dat", moves[2].path);
    EXPECT_EQ(W(Md5Hex("new")), moves[2].md5);
    EXPECT_EQ(L"lang\\two", moves[3].path);
}

// RelativePath of the folder itself is empty. FileMd5 gives the lower-case hex digest of the whole
// file, here 3000 bytes, and an empty string for a missing file.
TEST(UpdateScan, RelativePathAndFileDigest) {
    ProgramFolder app;
    app.Write("f.bin", std::string(3000, 'x'));
    CAutoUpdate update;
    EXPECT_EQ(L"f.bin", update.RelativePath(update.AppDir() + L"f.bin").str());
    EXPECT_EQ(L"", update.RelativePath(update.AppDir()).str());
    EXPECT_EQ(W(Md5Hex(std::string(3000, 'x'))),
              CAutoUpdate::FileMd5(update.AppDir() + L"f.bin").str());
    EXPECT_EQ(L"", CAutoUpdate::FileMd5(update.AppDir() + L"missing").str());
}

// Create builds a plain CAutoUpdate unless SetMaker has installed a maker; passing nullptr brings
// the plain class back.
TEST(UpdateMaker, ControllerGetsTheRealCheckerUnlessAFakeIsInstalled) {
    ProgramFolder app;
    class Fake : public CAutoUpdate {
    public:
        int Check() override { return 7; }
    };
    const std::unique_ptr<CAutoUpdate> real = CAutoUpdate::Create();
    // typeid of a reference to this polymorphic object gives its dynamic type, so a subclass would
    // not compare equal.
    const CAutoUpdate& made = *real;
    EXPECT_EQ(typeid(CAutoUpdate), typeid(made));
    CAutoUpdate::SetMaker([] { return std::make_unique<Fake>(); });
    EXPECT_EQ(7, CAutoUpdate::Create()->Check());
    CAutoUpdate::SetMaker(nullptr);
    const std::unique_ptr<CAutoUpdate> again = CAutoUpdate::Create();
    const CAutoUpdate& madeAgain = *again;
    EXPECT_EQ(typeid(CAutoUpdate), typeid(madeAgain));
}

using UpdateCheckTest = UpdateTest;

// Every listed digest is present locally, so nothing is fetched and no status or report is set.
TEST_F(UpdateCheckTest, NothingToUpdate) {
    app.Write("brimla", "program");
    app.Write("res/skin.dat", "skin");
    PublishList({{Md5Hex("program"), "brimla", ""}, {Md5Hex("skin"), "res\\skin.dat", ""}});

    CAutoUpdate check;
    // The primary address is asked for the list first, then the fallback.
    EXPECT_EQ(W(update.Url(kSiteUpdate, "/autoupdate.xml")), check.ListUrls()[0].str());
    EXPECT_EQ(W(update.Url(kSiteUpdateFallback, "/autoupdate.xml")), check.ListUrls()[1].str());
    ASSERT_TRUE(check.Check()) << check.m_strError.c_str();
    EXPECT_EQ(0, check.m_bNeedUpdate);
    EXPECT_EQ(0, check.m_nStatus);
    EXPECT_TRUE(check.FetchList().empty());
    // The list is requested once in all, so the fallback was not asked.
    EXPECT_EQ(1u, update.host().Log().To("/autoupdate.xml").size());
    EXPECT_TRUE(ReportCodes().empty());
}

// The 404 applies to the primary site only, so the fallback serves the list. The failed primary
// still leaves one log record that begins with the list error text, and one error report.
TEST_F(UpdateCheckTest, FallbackAnswersWhenThePrimaryFails) {
    PublishList({{Md5Hex("new"), "new.txt", ""}});
    update.host().SetFault("/autoupdate.xml", [] {
        UpdateFault f = UpdateFault::Status(404);
        f.site = kSiteUpdate;
        return f;
    }());
    plat::LogCapture log;

    CAutoUpdate check;
    ASSERT_TRUE(check.Check()) << check.m_strError.c_str();
    EXPECT_EQ(1, check.m_bNeedUpdate);
    int failures = 0;
    for (const auto& record : log.Records())
        failures += record.text.find(L"获取自动更新url错误") == 0 ? 1 : 0;
    EXPECT_EQ(1, failures);
    EXPECT_EQ(std::vector<int>{134}, ReportCodes());
}

// No case leaves a usable list at either address, so Check fails with
// UPDATE_STATUS_LIST_UNREACHABLE. "both 404" publishes nothing, plain http addresses are refused
// before any request, and a CA file for another CA fails the host's certificate.
TEST_F(UpdateCheckTest, NoListAddressAnswering) {
    const struct {
        const char* name;
        std::function<void(UpdateCheckTest&)> arrange;
    } cases[] = {
        {"both refuse",
         [](UpdateCheckTest& t) {
             t.update.host().SetRefusing(kSiteUpdate, true);
             t.update.host().SetRefusing(kSiteUpdateFallback, true);
         }},
        {"both 404", [](UpdateCheckTest&) {}},
        {"plain http addresses",
         [](UpdateCheckTest& t) {
             ServiceSettings s = GetServiceSettings();
             s.updateHost = W("http://" + t.update.host().HostOf(kSiteUpdate));
             s.updateFallbackHost = W("http://" + t.update.host().HostOf(kSiteUpdateFallback));
             SetServiceSettings(s);
             t.PublishList({});
         }},
        {"certificate of another CA",
         [](UpdateCheckTest& t) {
             const std::string other = t.app.outer() + "other-ca.pem";
             std::ofstream(other) << t.update.MakeIdentity("Other CA").caPem;
             ServiceSettings s = GetServiceSettings();
             s.updateCaFile = W(other);
             SetServiceSettings(s);
             t.PublishList({});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are saved before each case and restored after it, and refusal and the request
        // log are reset, so one case cannot leak into the next.
        const ServiceSettings before = GetServiceSettings();
        c.arrange(*this);
        CAutoUpdate check;
        EXPECT_FALSE(check.Check());
        EXPECT_EQ(UPDATE_STATUS_LIST_UNREACHABLE, check.m_nStatus);
        EXPECT_EQ(0u, check.m_strError.str().rfind(L"获取自动更新url错误", 0));
        // On Windows a host of another CA gets the request (a GET: WinHTTP shows the server's
        // certificate only once it is sent); its reply is never read.
        const bool askedThere =
            std::string(c.name) == "both 404" ||
            (kWindowsBuild && std::string(c.name) == "certificate of another CA");
        EXPECT_TRUE(update.host().Log().To("/autoupdate.xml").empty() || askedThere);
        SetServiceSettings(before);
        update.host().SetRefusing(kSiteUpdate, false);
        update.host().SetRefusing(kSiteUpdateFallback, false);
        update.host().Log().Clear();
    }
}

// A list with a climbing path gives the parse status. The second check keeps that list but points
// the program path at a missing folder, and it reports the scan status, so a scan failure takes
// precedence over the bad list.
TEST_F(UpdateCheckTest, UnusableListAndUnlistableFolder) {
    update.host().Put("/autoupdate.xml", ListXml(FilesBase(), {{"ab", "..\\x", ""}}));
    CAutoUpdate bad;
    EXPECT_FALSE(bad.Check());
    EXPECT_EQ(UPDATE_STATUS_PARSE_FAILED, bad.m_nStatus);

    plat::PlatformConfig config = plat::Config();
    config.exePathOverride = app.outer() + "missing/brimla";
    plat::SetConfig(config);
    CAutoUpdate unlisted;
    EXPECT_FALSE(unlisted.Check());
    EXPECT_EQ(UPDATE_STATUS_SCAN_FAILED, unlisted.m_nStatus);
}

}  // namespace
}  // namespace updatetest
