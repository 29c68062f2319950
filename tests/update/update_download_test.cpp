/*
 * Tests DoUpdate after a successful Check. Files that differ are downloaded into autoTemp under
 * the program folder, and archives are unpacked to their one listed file. A move list is then
 * written to move.xml and the updater starter runs, while the program's own files stay untouched.
 * UpdateDownloadTest wraps check and update in CheckAndUpdate, records progress codes, texts and
 * percents in a view, and counts starter calls instead of launching anything. The fault cases show
 * that each failure ends on its own progress code and error report, with no move list and no
 * start.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "update/auto_update.h"
#include "update/move_list/move_list.h"
#include "update_fixture.h"

#ifndef _WIN32
#include "support/connect_proxy.h"
#endif

namespace updatetest {
namespace {

using devserver::UpdateFault;

std::wstring Wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// Adds the check-then-update helper and the state it records. When Check fails, its status is kept
// in status and DoUpdate is skipped.
class UpdateDownloadTest : public UpdateTest {
public:
    // Checks (expecting something to fetch), then runs the update with a recording view.
    bool CheckAndUpdate() {
        CAutoUpdate check;
        // Counts starts instead of launching the updater.
        check.SetUpdaterStarter([this] { ++started; });
        if (!check.Check()) {
            status = check.m_nStatus;
            return false;
        }
        EXPECT_EQ(1, check.m_bNeedUpdate);
        check.DoUpdate(&view);
        // Read after DoUpdate, since the updater is verified during the update.
        updaterVerified = check.IsUpdaterVerified();
        return true;
    }

    // Every file under the temporary folder lies inside the program folder.
    static void ExpectNothingOutside(const ProgramFolder& folder) {
        // FilesUnder gives paths relative to the outer folder, so each one must begin with "app/".
        for (const std::string& file : ProgramFolder::FilesUnder(folder.outer()))
            EXPECT_EQ(0u, file.rfind("app/", 0)) << file;
    }

    RecordingView view;
    int started = 0;
    bool updaterVerified = false;
    int status = 0;
};

// readme.txt matches its digest and is never requested. Only core.dll is fetched, into autoTemp,
// and named in move.xml. With one file of one, the download ends at 80 percent.
TEST_F(UpdateDownloadTest, OneChangedFile) {
    app.Write("bin/core.dll", "old core");
    app.Write("readme.txt", "readme");
    PublishList({{Md5Hex("readme"), "readme.txt", ""}, {Md5Hex("new core"), "bin\\core.dll", "0"}});
    Serve("bin\\core.dll", "new core");

    ASSERT_TRUE(CheckAndUpdate());
    EXPECT_EQ((std::vector<int>{100, 101, 102, 111, 113}), view.Codes());
    EXPECT_EQ(L"状态: 正在查询 1/1", view.Of(101)[0].text);
    EXPECT_EQ(L"状态: 正在更新 1/1", view.Of(102)[0].text);
    EXPECT_EQ(80, view.Of(102)[0].percent);
    EXPECT_EQ(L"正在校验文件中", view.Of(111)[0].text);
    EXPECT_EQ(L"更新完成", view.Of(113)[0].text);
    EXPECT_EQ(1, started);

    EXPECT_EQ("new core", app.Read("autoTemp/bin/core.dll"));
    EXPECT_EQ("old core", app.Read("bin/core.dll")) << "the mover moves it";
    EXPECT_EQ(MoveListXml({{Wide(Md5Hex("new core")), L"bin\\core.dll"}}), app.Read("move.xml"));
    EXPECT_TRUE(update.host().Log().To("/files/readme.txt").empty());
    EXPECT_TRUE(ReportCodes().empty());
    ExpectNothingOutside(app);
}

// The list and the files come through the proxy the system names, each over a tunnel to the
// update host. On Windows the system's proxy is WinHTTP's setting, not the environment's.
#ifndef _WIN32
TEST_F(UpdateDownloadTest, ListAndFilesComeThroughTheSystemsProxy) {
    app.Write("bin/core.dll", "old core");
    PublishList({{Md5Hex("new core"), "bin\\core.dll", "0"}});
    Serve("bin\\core.dll", "new core");
    testsupport::ConnectProxy proxy;
    testsupport::ProxyEnvironment env({{"https_proxy", proxy.Url()}});

    ASSERT_TRUE(CheckAndUpdate());
    EXPECT_EQ(1, started);
    EXPECT_EQ("new core", app.Read("autoTemp/bin/core.dll"));
    const std::string host = update.Url(devserver::kSiteUpdate, "").substr(8);
    EXPECT_EQ(std::vector<std::string>(2, "CONNECT " + host + " HTTP/1.1"), proxy.Requests());
    EXPECT_EQ(1u, update.host().Log().To("/autoupdate.xml").size());
    EXPECT_EQ(1u, update.host().Log().To("/files/bin/core.dll").size());
}
#endif

TEST_F(UpdateDownloadTest, ArchivesGiveOnlyTheirListedFile) {
    PublishList(
        {{Md5Hex("cn data"), "lang\\cn.dat.zip", "1"}, {Md5Hex("bee"), "res\\b.bin.zip", "1"}});
    Serve("lang\\cn.dat.zip", ZipOf({{"lang/", ""},
                                     {"lang/cn.dat", "cn data"},
                                     {"update.exe", "not verified"},
                                     {"lang/other.txt", "other"}}));
    Serve("res\\b.bin.zip", ZipOf({{"res\\b.bin", "bee"}}));

    ASSERT_TRUE(CheckAndUpdate());
    // Each file is queried and fetched in turn, then each archive is unpacked, then each file is
    // checked, and finally completion is reported.
    EXPECT_EQ((std::vector<int>{100, 101, 102, 101, 102, 108, 108, 111, 111, 113}), view.Codes());
    const auto unzip = view.Of(108);
    EXPECT_EQ(L"正在解压 1/2个", unzip[0].text);
    EXPECT_EQ(85, unzip[0].percent);
    EXPECT_EQ(L"正在解压 2/2个", unzip[1].text);
    EXPECT_EQ(90, unzip[1].percent);
    EXPECT_EQ(1, started);
    EXPECT_FALSE(updaterVerified);

    EXPECT_EQ("cn data", app.Read("autoTemp/lang/cn.dat"));
    EXPECT_EQ("bee", app.Read("autoTemp/res/b.bin"));
    EXPECT_FALSE(app.Exists("autoTemp/update.exe"));
    EXPECT_FALSE(app.Exists("autoTemp/lang/other.txt"));
    EXPECT_EQ(MoveListXml({{Wide(Md5Hex("cn data")), L"lang\\cn.dat"},
                           {Wide(Md5Hex("bee")), L"res\\b.bin"}}),
              app.Read("move.xml"));
    ExpectNothingOutside(app);
}

// 2u << 20 is 2 MiB per file. The 80 download points split into 20 for each of the four files.
// Each file reports three times, as the comment below shows: 10, 20, 20 for the first file, then
// 30, 40, 40, and so on.
TEST_F(UpdateDownloadTest, DownloadPercentSharesEightyOverTheFiles) {
    std::vector<ListFile> files;
    for (int i = 0; i < 4; ++i) {
        const std::string bytes(2u << 20, static_cast<char>('a' + i));
        const std::string path = "f" + std::to_string(i) + ".bin";
        files.push_back({Md5Hex(bytes), path, ""});
        Serve(path, bytes);
    }
    PublishList(files);

    ASSERT_TRUE(CheckAndUpdate());
    std::vector<int> percents;
    for (const auto& e : view.Of(102))
        percents.push_back(e.percent);
    // Each 2 MiB file: a full block (half), a full block, the empty last block.
    EXPECT_EQ((std::vector<int>{10, 20, 20, 30, 40, 40, 50, 60, 60, 70, 80, 80}), percents);
    EXPECT_EQ(1, started);
}

// The first two responses stop after 5000 bytes, yet the file ends whole and matching. Each retry
// is reported with its own count.
TEST_F(UpdateDownloadTest, ReadFailuresAreRetriedFromTheFirstByte) {
    const std::string bytes(300000, 'r');
    PublishList({{Md5Hex(bytes), "bin\\core.dll", ""}});
    Serve("bin\\core.dll", bytes);
    UpdateFault truncate = UpdateFault::Truncate(5000);
    truncate.times = 2;
    update.host().SetFault("/files/bin/core.dll", truncate);

    ASSERT_TRUE(CheckAndUpdate());
    const auto retries = view.Of(106);
    ASSERT_EQ(2u, retries.size());
    EXPECT_EQ(L"bin\\core.dll下载失败，正进行第1次重试", retries[0].text);
    EXPECT_EQ(L"bin\\core.dll下载失败，正进行第2次重试", retries[1].text);
    EXPECT_EQ(113, view.Codes().back());
    EXPECT_EQ(bytes, app.Read("autoTemp/bin/core.dll"));
    EXPECT_EQ(1, started);
}

// An update.exe left in autoTemp from an earlier run is removed and not counted as verified,
// though the starter still runs. Verified is set only when this run downloads update.exe and its
// digest matches.
TEST_F(UpdateDownloadTest, UpdaterIsHandedOverOnlyWhenVerifiedInThisRun) {
    app.Write("autoTemp/update.exe", "left by an earlier attempt");
    PublishList({{Md5Hex("data"), "data.bin", ""}});
    Serve("data.bin", "data");
    ASSERT_TRUE(CheckAndUpdate());
    EXPECT_EQ(1, started);
    EXPECT_FALSE(updaterVerified);
    EXPECT_FALSE(app.Exists("autoTemp/update.exe"));

    view.events.clear();
    started = 0;
    app.Write("data.bin", "data");
    PublishList({{Md5Hex("new mover"), "update.exe", ""}});
    Serve("update.exe", "new mover");
    ASSERT_TRUE(CheckAndUpdate());
    EXPECT_EQ(1, started);
    EXPECT_TRUE(updaterVerified);
    EXPECT_EQ("new mover", app.Read("autoTemp/update.exe"));
}

// Every case begins from the same one-file list, and its arrange step then changes the host or the
// folder. A nonzero status means Check itself must fail with that status. Otherwise the update
// runs, and its last event must carry the case's code and text, with no completion event. In every
// case the listed reports arrive, the starter never runs, no move.xml file is left, and nothing
// named x appears inside or outside the folder.
TEST_F(UpdateDownloadTest, FaultsEndInTheirCodeWithoutHandOver) {
    const std::string core = "core bytes";
    const struct Case {
        const char* name;
        std::function<void(UpdateDownloadTest&, const ProgramFolder&)> arrange;
        int status;         // of the check, when it fails
        int sinkCode;       // last progress code
        std::wstring text;  // start of its text
        std::vector<int> reports;
    } cases[] = {
        {"404",
         [](UpdateDownloadTest&, const ProgramFolder&) {},
         0,
         105,
         L"错误码:116  states ：404  bin\\core.dll",
         {116}},
        {"truncated body",
         [&](UpdateDownloadTest& t, const ProgramFolder&) {
             t.Serve("bin\\core.dll", core);
             t.update.host().SetFault("/files/bin/core.dll", UpdateFault::Truncate(4));
         },
         0,
         104,
         L"错误码:118 下载失败(InternetReadFile error:12030)",
         {118}},
        {"missing length",
         [&](UpdateDownloadTest& t, const ProgramFolder&) {
             t.Serve("bin\\core.dll", core);
             t.update.host().SetFault("/files/bin/core.dll", UpdateFault::NoLength());
         },
         0,
         105,
         L"错误码:116  HttpQueryInfo HTTP_QUERY_CONTENT_LENGTH error：12150   bin\\core.dll",
         {116}},
        {"wrong digest",
         [&](UpdateDownloadTest& t, const ProgramFolder&) {
             t.Serve("bin\\core.dll", "other bytes");
         },
         0,
         112,
         L"bin\\core.dll md5文件校验错误 ",
         {123}},
        {"archive item ../x",
         [&](UpdateDownloadTest& t, const ProgramFolder&) {
             t.PublishList({{Md5Hex(core), "bin\\core.dll.zip", "1"}});
             // The listed file is present, but an item that climbs out still fails the whole
             // archive.
             t.Serve("bin\\core.dll.zip", ZipOf({{"bin/core.dll", core}, {"../../x", "evil"}}));
         },
         0,
         109,
         L"错误码:119 解压缩文件失败 ",
         {119}},
        {"archive item ..\\x first",
         [&](UpdateDownloadTest& t, const ProgramFolder&) {
             t.PublishList({{Md5Hex(core), "bin\\core.dll.zip", "1"}});
             // Here the climbing item comes first and uses '\' separators.
             t.Serve("bin\\core.dll.zip", ZipOf({{"..\\x", "evil"}, {"bin/core.dll", core}}));
         },
         0,
         109,
         L"错误码:119 解压缩文件失败 ",
         {119}},
        {"archive without the listed file",
         [&](UpdateDownloadTest& t, const ProgramFolder&) {
             t.PublishList({{Md5Hex(core), "bin\\core.dll.zip", "1"}});
             // The file sits at the archive root rather than under bin, so the listed path is
             // absent.
             t.Serve("bin\\core.dll.zip", ZipOf({{"core.dll", core}}));
         },
         0,
         109,
         L"错误码:119 解压缩文件失败 ",
         {119}},
        {"no archive at all",
         [&](UpdateDownloadTest& t, const ProgramFolder&) {
             t.PublishList({{Md5Hex(core), "bin\\core.dll.zip", "1"}});
             t.Serve("bin\\core.dll.zip", "PK but not really");
         },
         0,
         109,
         L"错误码:119 打开压缩文件失败 ",
         {119}},
        {"list path with ..",
         [&](UpdateDownloadTest& t, const ProgramFolder&) {
             // Refused while parsing, so nothing is downloaded.
             t.PublishList({{Md5Hex(core), "bin\\..\\..\\x", ""}});
             t.Serve("x", core);
         },
         UPDATE_STATUS_PARSE_FAILED,
         0,
         L"",
         {}},
        {"move list cannot be written",
         [&](UpdateDownloadTest& t, const ProgramFolder& f) {
             t.Serve("bin\\core.dll", core);
             // A folder in the place of move.xml makes writing the move list fail.
             std::filesystem::create_directories(f.dir() + "move.xml");
         },
         0,
         104,
         L"错误码: 117 文件写入失败(",
         {117}},
        {"temp folder is a file",
         [&](UpdateDownloadTest& t, const ProgramFolder& f) {
             t.Serve("bin\\core.dll", core);
             // A plain file named autoTemp keeps the temp folder from being created.
             f.Write("autoTemp", "a file");
         },
         0,
         104,
         L"错误码: 117  临时文件创建失败（autoTemp）(183)",
         {117}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramFolder fresh;  // a clean program folder per case
        // Host content, faults, the service log and the view are cleared, so each case sees only
        // its own requests and events.
        update.host().ClearContent();
        update.host().ClearFaults();
        dev.server().Log().Clear();
        view.events.clear();
        started = 0;
        status = 0;

        PublishList({{Md5Hex(core), "bin\\core.dll", ""}});
        c.arrange(*this, fresh);
        const bool checked = CheckAndUpdate();
        if (c.status) {
            EXPECT_FALSE(checked);
            EXPECT_EQ(c.status, status);
        } else {
            ASSERT_TRUE(checked);
            ASSERT_FALSE(view.events.empty());
            EXPECT_EQ(c.sinkCode, view.events.back().code);
            EXPECT_EQ(0u, view.events.back().text.rfind(c.text, 0)) << view.events.back().text;
            EXPECT_EQ(0u, view.Of(113).size());
        }
        EXPECT_EQ(c.reports, ReportCodes());
        EXPECT_EQ(0, started);
        // Uses is_regular_file because one case leaves a folder named move.xml.
        EXPECT_FALSE(std::filesystem::is_regular_file(fresh.dir() + "move.xml"));
        EXPECT_FALSE(std::filesystem::exists(fresh.outer() + "x"));
        EXPECT_FALSE(fresh.Exists("x"));
        ExpectNothingOutside(fresh);
    }
}

}  // namespace
}  // namespace updatetest
