// The hidden system commands: argument vectors, never a command line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/sim.h"
#include "platform/text.h"
#include "tests/tunnel/tunnel_fixture.h"
#include "tunnel/system_commands.h"

namespace {

using Argv = std::vector<std::wstring>;

class SystemCommands : public tunneltest::TunnelTest {
protected:
    // Gives the argument vector of the last logged command, or an empty one if none ran, so a
    // command that did not run shows up as a mismatch instead of a crash.
    static Argv LastCommand() {
        const auto log = plat::sim::commands::Log();
        return log.empty() ? Argv() : log.back().argv;
    }
};

TEST_F(SystemCommands, CommandsAreArgumentVectors) {
    // The folder's list is edited (/e) with full access for SYSTEM, not replaced.
    CmdFixRtbackupAcl();
    EXPECT_EQ((Argv{L"cacls.exe", L"C:\\windows\\system32\\logfiles\\wmi\\rtbackup", L"/e", L"/G",
                    L"SYSTEM:F"}),
              LastCommand());
    CmdTaskKill(L"Brimla.exe");
    EXPECT_EQ((Argv{L"taskkill.exe", L"/f", L"/t", L"/im", L"Brimla.exe"}), LastCommand());
    CmdTaskKillPid(1234);
    EXPECT_EQ((Argv{L"taskkill.exe", L"/pid:1234", L"/f"}), LastCommand());
    CmdRasdialHangUpAll();
    EXPECT_EQ((Argv{L"rasdial.exe", L"/d"}), LastCommand());
}

TEST_F(SystemCommands, EntryNameStaysOneArgumentAndHangsThatEntryUp) {
    // The name holds a quote, an ampersand and a delete command. Passed as one vector element, it
    // stays a single argument. Only that entry is hung up, and the entry named BRIMLAIKE is left
    // connected.
    const std::wstring odd = L"BRIMLA x\" & del /q *";
    plat::sim::ras::AddForeign(odd);
    plat::sim::ras::AddForeign(L"BRIMLAIKE");
    CmdRasdialDisconnect(odd);
    EXPECT_EQ((Argv{L"rasdial.exe", odd, L"/disconnect"}), LastCommand());
    const auto list = plat::sim::ras::List();
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(L"BRIMLAIKE", list[0].entryName);
}

TEST_F(SystemCommands, PathKinds) {
    std::ofstream(ProgramFile("a.txt")) << "x";
    const SOUI::SStringW file(plat::Utf8ToWide(ProgramFile("a.txt")));
    const SOUI::SStringW dir(plat::Utf8ToWide(ProgramFile("")));
    // The first argument chooses between directory (true) and file (false). An existing path of
    // the other kind gives false.
    EXPECT_TRUE(IsPathExist(false, file));
    EXPECT_FALSE(IsPathExist(true, file));
    EXPECT_TRUE(IsPathExist(true, dir));
    EXPECT_FALSE(IsPathExist(false, dir));
    EXPECT_FALSE(IsPathExist(false, file + L".missing"));
}

TEST_F(SystemCommands, ProcessStarters) {
    // Real processes are run here. A program that does not exist makes the waiting starter return
    // false.
    EXPECT_TRUE(RunProcessWait(L"/bin/true", {L"true"}));
    EXPECT_TRUE(RunProcessNoWait(L"/bin/true", {L"true"}));
    EXPECT_FALSE(RunProcessWait(L"/nonexistent/program", {}));
}

}  // namespace
