/*
 * Runs command lines through the simulated CommandRunner and checks their effect on simulated
 * dial-up connections and services. SetUp dials the BRIMLAIKE entry from a written phonebook and
 * adds a foreign Office VPN connection. Every test therefore starts with two connections, which
 * Entries lists by name. RunCommand keeps two results apart: the runner's own result, which says
 * whether the program ran at all, and the program's exit code.
 */
#include <gtest/gtest.h>

#include "platform/cmdrunner.h"
#include "platform/errors.h"
#include "platform/ras.h"
#include "platform/scm.h"
#include "platform/sim.h"
#include "tests/platform/sim_fixture.h"

namespace {

using plat::DWORD;
namespace sim = plat::sim;

struct Ran {
    DWORD result = 0;
    DWORD exitCode = 0;
};

Ran RunCommand(const std::vector<std::wstring>& argv) {
    Ran r;
    // A seed value that no case expects, so a Run that leaves the exit code unwritten cannot pass
    // as 0.
    r.exitCode = 12345;
    r.result = plat::CommandRunner().Run(argv, &r.exitCode);
    return r;
}

std::vector<std::wstring> Entries() {
    std::vector<std::wstring> names;
    for (const auto& c : sim::ras::List())
        names.push_back(c.entryName);
    return names;
}

class SimCommands : public simtest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        // A zero dial delay lets Dial connect before SetUp asserts on it.
        sim::ras::SetDialDelay(0);
        const std::wstring pbk = WritePhonebook("Skin.dat", "BRIMLAIKE", 7, "203.0.113.5");
        plat::RasDialParams params;
        params.entryName = L"BRIMLAIKE";
        plat::HRASCONN h = 0;
        ASSERT_EQ(0u, plat::Ras().Dial(pbk, params, &h));
        sim::ras::AddForeign(L"Office VPN");
    }
};

TEST_F(SimCommands, RasdialHangsUpOnlyTheNamedEntry) {
    struct Case {
        const char* name;
        std::vector<std::wstring> argv;
        DWORD exitCode;
        std::vector<std::wstring> left;
    };
    // The cases share one state and run in order: only "the entry" drops BRIMLAIKE, and "all" then
    // hangs up the remaining Office VPN.
    const Case cases[] = {
        // The switch glued to the name is a name of its own: nothing is hung up.
        {"glued switch",
         {L"rasdial", L"BRIMLAIKE/disconnect"},
         plat::kRasCannotFindPhonebookEntry,
         {L"BRIMLAIKE", L"Office VPN"}},
        {"name with shell text",
         {L"rasdial", L"x & rasdial /d", L"/disconnect"},
         1,
         {L"BRIMLAIKE", L"Office VPN"}},
        {"other entry",
         {L"rasdial", L"BRIMLAIPS", L"/disconnect"},
         1,
         {L"BRIMLAIKE", L"Office VPN"}},
        {"the entry",
         {L"C:\\Windows\\System32\\RASDIAL.EXE", L"brimlaike", L"/DISCONNECT"},
         0,
         {L"Office VPN"}},
        {"all", {L"rasdial", L"/d"}, 0, {}},
    };
    for (const Case& c : cases) {
        const Ran r = RunCommand(c.argv);
        // The result is 0 in every case because the program ran; its outcome is only in the exit
        // code. Each argv element stays one argument, so "x & rasdial /d" is an unknown entry
        // name, not a second command.
        EXPECT_EQ(0u, r.result) << c.name;
        EXPECT_EQ(c.exitCode, r.exitCode) << c.name;
        EXPECT_EQ(c.left, Entries()) << c.name;
    }
}

TEST_F(SimCommands, StuckEntryAndFailingRasdialStayConnected) {
    sim::ras::SetStuck(L"BRIMLAIKE", true);
    // A stuck entry makes rasdial report success while the connection stays up.
    EXPECT_EQ(0u, RunCommand({L"rasdial", L"BRIMLAIKE", L"/disconnect"}).exitCode);
    EXPECT_EQ(2u, Entries().size());
    sim::ras::SetStuck(L"BRIMLAIKE", false);
    // The exit code is injected under "rasdial.exe" and cleared under "rasdial", so both spellings
    // name the same program; while it is set, rasdial exits with it and hangs nothing up.
    sim::commands::FailProgram(L"rasdial.exe", 703);
    EXPECT_EQ(703u, RunCommand({L"rasdial", L"BRIMLAIKE", L"/disconnect"}).exitCode);
    EXPECT_EQ(2u, Entries().size());
    sim::commands::FailProgram(L"rasdial", 0);
    EXPECT_EQ(0u, RunCommand({L"rasdial", L"BRIMLAIKE", L"/disconnect"}).exitCode);
    EXPECT_EQ(1u, Entries().size());
}

TEST_F(SimCommands, NetStartsAndStopsServices) {
    sim::scm::SetState(L"RasAuto", plat::kServiceStopped);
    EXPECT_EQ(0u, RunCommand({L"net", L"start", L"RasAuto"}).exitCode);
    // Starting a running service, starting an unknown service, and starting anything without
    // elevation all exit with 2.
    EXPECT_EQ(2u, RunCommand({L"net", L"start", L"RasAuto"}).exitCode);  // already running
    // Service names match regardless of case.
    EXPECT_EQ(0u, RunCommand({L"net", L"stop", L"rasauto"}).exitCode);
    EXPECT_EQ(2u, RunCommand({L"net", L"start", L"NoSuchService"}).exitCode);
    for (const auto& s : sim::scm::List()) {
        if (s.name == L"RasAuto") {
            EXPECT_EQ(plat::kServiceStopped, s.state);
        }
    }
    SetElevated(false);
    EXPECT_EQ(2u, RunCommand({L"net", L"start", L"RasAuto"}).exitCode);
}

TEST_F(SimCommands, ShellsAndBatchFilesNeverRun) {
    // Shells and batch files are refused by the runner itself, so the refusal is in result, not in
    // exitCode.
    EXPECT_EQ(plat::kErrorAccessDenied, RunCommand({L"cmd.exe", L"/c", L"rasdial /d"}).result);
    EXPECT_EQ(plat::kErrorAccessDenied, RunCommand({L"del.bat"}).result);
    EXPECT_EQ(plat::kErrorAccessDenied, RunCommand({L"C:\\prog\\fix.CMD"}).result);
    EXPECT_EQ(plat::kErrorFileNotFound, RunCommand({L"format", L"c:"}).result);
    EXPECT_EQ(plat::kErrorInvalidParameter, RunCommand({}).result);
    EXPECT_EQ(2u, Entries().size());

    const Ran cacls = RunCommand(
        {L"cacls", L"C:\\windows\\system32\\logfiles\\wmi\\rtbackup", L"/e", L"/G", L"SYSTEM:F"});
    EXPECT_EQ(0u, cacls.result);
    EXPECT_EQ(0u, cacls.exitCode);

    const auto log = sim::commands::Log();
    // The log holds five entries: the three refusals, the unknown program and cacls.
    ASSERT_EQ(5u, log.size());  // the empty vector is refused before it runs
    EXPECT_EQ((std::vector<std::wstring>{L"cmd.exe", L"/c", L"rasdial /d"}), log[0].argv);
    EXPECT_EQ(plat::kErrorAccessDenied, log[0].result);
    EXPECT_EQ(L"SYSTEM:F", log[4].argv.back());
}

}  // namespace
