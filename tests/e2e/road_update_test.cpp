// An update offered at start, as a user meets it: the question, the download's progress in
// the login dialog, the mover replacing the program and starting it again with "moveok~",
// and the new version shown.
//
// The new version is this build's program without its debug sections (a few MB instead of
// tens) and with its version text raised in the version record and the string table, so the
// program the mover puts in place shows it. Under Wine the same holds for brimla.exe, whose
// version record holds the text in UTF-16.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brimla_version.h"
#include "common/md5.h"
#include "devserver/server.h"
#include "devserver/update_host.h"
#include "e2e/road_steps.h"
#include "e2e/support/session.h"
#include "support/update_host_fixture.h"

namespace {

using namespace e2e::layouts;
using e2e::ReadBytes;

namespace fs = std::filesystem;

// The version after this one: the same length, its last digit changed.
std::string NextVersion(std::string version) {
    version.back() = version.back() == '9' ? '8' : '9';
    return version;
}

// The text as UTF-16LE (ASCII only).
std::string Utf16(const std::string& ascii) {
    std::string wide;
    for (const char ch : ascii) {
        wide += ch;
        wide += '\0';
    }
    return wide;
}

int ReplaceAll(std::string& bytes, const std::string& from, const std::string& to) {
    int replaced = 0;
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at)) {
        bytes.replace(at, from.size(), to);
        ++replaced;
    }
    return replaced;
}

// The program of the session's folder as the next version: debug sections dropped, every copy
// of the version text replaced; empty when that failed.
std::string NewProgram(e2e::Session& s, const std::string& from, const std::string& to) {
    const std::string stripped = s.ScratchFile("brimla-next");
    const std::string objcopy = e2e::UnderWine() ? "x86_64-w64-mingw32-objcopy" : "objcopy";
    const std::string command =
        objcopy + " --strip-debug '" + s.ProgramPath() + "' '" + stripped + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    std::string bytes = ReadBytes(stripped);
    int replaced = ReplaceAll(bytes, from, to);
    if (e2e::UnderWine())
        replaced += ReplaceAll(bytes, Utf16(from), Utf16(to));
    // The version record and the string table's "ver" at least.
    return replaced >= 2 ? bytes : std::string();
}

std::string UpdateList(const std::string& baseUrl, const std::string& md5) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update>\n  <url>" + baseUrl +
           "</url>\n  <file md5=\"" + md5 + "\" path=\"" + e2e::ProgramName() + "\"/>\n</update>\n";
}

TEST(RoadUpdate, OfferedAtStartAcceptedInstalledAndTheNewVersionShown) {
    e2e::Session s;
    ASSERT_TRUE(s.Ready());
    testsupport::UpdateHostFixture update;
    s.WriteServiceIni([&](ServiceSettings& settings) {
        settings.updateHost = update.settings().updateHost;
        settings.updateFallbackHost = update.settings().updateFallbackHost;
        settings.updateCaFile = update.settings().updateCaFile;
    });
    const std::string oldVersion = BRIMLA_VERSION_TEXT;
    const std::string newVersion = NextVersion(oldVersion);
    const std::string program = NewProgram(s, oldVersion, newVersion);
    ASSERT_FALSE(program.empty());
    const std::string md5 = MD5(program).toString();
    update.host().Put(
        "/autoupdate.xml",
        UpdateList(e2e::LoopbackUrlForClient(update.Url(devserver::kSiteUpdate, "/files/")), md5));
    const std::string file = "/files/" + e2e::ProgramName();
    update.host().Put(file, program);
    // The download pauses half-way, long enough for the progress to be seen.
    update.host().SetFault(file, devserver::UpdateFault::Stall(program.size() / 2, 1500));

    ASSERT_TRUE(s.StartClient());
    ASSERT_TRUE(s.WaitWindow(kLogin));
    EXPECT_EQ(s.Find(kLogin, "txt_version").text, "v" + oldVersion);
    ASSERT_TRUE(s.WaitWindow(kBackBox));
    s.Shot(kBackBox, "update-offered");
    ASSERT_TRUE(s.ClickUntil(kBackBox, "btn_updater_ok", [&] { return !s.ShownWindow(kBackBox); }));

    ASSERT_TRUE(s.WaitShown(kLogin, "autodown_process"));
    s.Shot(kLogin, "update-progress");

    // The client hands over to the mover and ends; the mover puts the new program in place
    // and starts it with the result.
    ASSERT_EQ(s.WaitClientExit(), 0);
    ASSERT_TRUE(s.WaitWindow(kLogin, e2e::kProcessMs));
    ASSERT_TRUE(s.WaitText(kLogin, "txt_login_infro", "自动更新完成"))
        << s.Find(kLogin, "txt_login_infro").text;
    EXPECT_EQ(s.Find(kLogin, "txt_version").text, "v" + newVersion);
    s.Shot(kLogin, "updated");
    EXPECT_EQ(MD5(s.ReadProgramFile(e2e::ProgramName())).toString(), md5);
    EXPECT_FALSE(s.ProgramFileExists("move.xml"));
    EXPECT_FALSE(s.ProgramFileExists("autoTemp/" + e2e::ProgramName()));
    EXPECT_EQ(update.host().Log().To(file).size(), 1u);

    // The new program logs in.
    ASSERT_TRUE(e2e::LogInAsDemo(s));
    ASSERT_TRUE(e2e::ExitFromMainMenu(s));
    s.ExpectNothingLeft({e2e::kDemoPassword});
}

}  // namespace
