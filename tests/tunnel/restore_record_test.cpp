// What the client records for its uninstaller before it first changes the machine: the IPsec
// switch, the services' start types and the route-backup folder's access list, each as it was
// before the first change and never replaced by a later one.
#include <gtest/gtest.h>

#include <string>

#include "platform/scm.h"
#include "platform/sim.h"
#include "tests/tunnel/tunnel_fixture.h"
#include "tunnel/prohibit_ipsec.h"
#include "tunnel/restore_record.h"
#include "tunnel/service_control.h"
#include "tunnel/system_commands.h"

namespace {

namespace simreg = plat::sim::registry;
namespace simscm = plat::sim::scm;

const wchar_t kRecord[] = L"HKLM\\Software\\Brimla\\Restore";
const wchar_t kRasman[] = L"HKLM\\System\\CurrentControlSet\\Services\\Rasman\\Parameters";
const wchar_t kRtbackup[] = L"C:\\windows\\system32\\logfiles\\wmi\\rtbackup";

plat::DWORD StartType(const std::wstring& name) {
    for (const auto& s : simscm::List()) {
        if (s.name == name)
            return s.startType;
    }
    return 0;
}

class RestoreRecord : public tunneltest::TunnelTest {};

TEST_F(RestoreRecord, IpSecSwitchAsItWasBeforeTheFirstWrite) {
    struct Case {
        const char* before;  // how the value is set up
        const wchar_t* recorded;
    };
    const Case cases[] = {
        {"absent", L"sz:absent"},
        {"0", L"sz:0"},
        {"2", L"sz:2"},
        {"1", L""},     // already the client's value: nothing changes, nothing recorded
        {"text", L""},  // another type cannot be written back as it was
    };
    for (const Case& c : cases) {
        simreg::RemoveKey(kRecord);
        simreg::RemoveKey(kRasman);
        simreg::SetDword(kRasman, L"Other", 0);  // the key, without the switch
        const std::string before = c.before;
        if (before == "text")
            simreg::SetString(kRasman, L"ProhibitIpSec", L"1");
        else if (before != "absent")
            simreg::SetDword(kRasman, L"ProhibitIpSec", std::stoul(before));
        SwitchProhibitIpSec();
        EXPECT_EQ(L"dword:1", simreg::GetValueText(kRasman, L"ProhibitIpSec")) << before;
        EXPECT_EQ(c.recorded, simreg::GetValueText(kRecord, L"ProhibitIpSec")) << before;

        // Someone else changes it; the client's next start writes it again but keeps the record.
        simreg::SetDword(kRasman, L"ProhibitIpSec", 7);
        SwitchProhibitIpSec();
        EXPECT_EQ(L"dword:1", simreg::GetValueText(kRasman, L"ProhibitIpSec")) << before;
        EXPECT_EQ(std::wstring(c.recorded).empty() ? L"sz:7" : c.recorded,
                  simreg::GetValueText(kRecord, L"ProhibitIpSec"))
            << before;
    }
}

TEST_F(RestoreRecord, StartTypesBeforeTheServicesWereMadeAutomatic) {
    const std::wstring services = std::wstring(kRecord) + L"\\Services";
    // Started and made automatic from demand start.
    simscm::SetState(L"SstpSvc", plat::kServiceStopped);
    simscm::SetStartType(L"SstpSvc", plat::kServiceDemandStart);
    int error = 0;
    ASSERT_TRUE(StartServiceIfStopped(error, L"SstpSvc"));
    EXPECT_EQ(L"dword:3", simreg::GetValueText(services, L"SstpSvc"));
    // Stopped and set to demand start again: the next start keeps the first record.
    simscm::SetState(L"SstpSvc", plat::kServiceStopped);
    simscm::SetStartType(L"SstpSvc", plat::kServiceDemandStart);
    ASSERT_TRUE(StartServiceIfStopped(error, L"SstpSvc"));
    EXPECT_EQ(plat::kServiceAutoStart, StartType(L"SstpSvc"));
    EXPECT_EQ(L"dword:3", simreg::GetValueText(services, L"SstpSvc"));

    // The repair's switch to automatic records too; a service already automatic is untouched.
    simscm::SetStartType(L"RasAuto", plat::kServiceDemandStart);
    ASSERT_TRUE(SetServiceAutoStart(L"RasAuto"));
    EXPECT_EQ(L"dword:3", simreg::GetValueText(services, L"RasAuto"));
    simscm::SetStartType(L"RasMan", plat::kServiceAutoStart);
    ASSERT_TRUE(SetServiceAutoStart(L"RasMan"));
    EXPECT_EQ(L"", simreg::GetValueText(services, L"RasMan"));
}

TEST_F(RestoreRecord, RouteBackupFolderListBeforeTheFirstEdit) {
    const std::wstring folders = std::wstring(kRecord) + L"\\Folders";
    // No such folder: nothing to put back.
    CmdFixRtbackupAcl();
    EXPECT_EQ(L"", simreg::GetValueText(folders, kRtbackup));

    plat::sim::security::SetFileDacl(kRtbackup, L"D:P(A;OICI;FA;;;BA)");
    CmdFixRtbackupAcl();
    EXPECT_EQ(L"sz:D:P(A;OICI;FA;;;BA)", simreg::GetValueText(folders, kRtbackup));
    plat::sim::security::SetFileDacl(kRtbackup, L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)");
    CmdFixRtbackupAcl();
    EXPECT_EQ(L"sz:D:P(A;OICI;FA;;;BA)", simreg::GetValueText(folders, kRtbackup));
}

// A record that cannot be written does not stop the change the tunnels need.
TEST_F(RestoreRecord, AnUnwritableRecordLeavesTheChangeToBeMade) {
    simreg::Deny(kRecord, true);
    simreg::SetDword(kRasman, L"ProhibitIpSec", 0);
    SwitchProhibitIpSec();
    simreg::Deny(kRecord, false);
    EXPECT_EQ(L"dword:1", simreg::GetValueText(kRasman, L"ProhibitIpSec"));
    EXPECT_EQ(L"", simreg::GetValueText(kRecord, L"ProhibitIpSec"));
}

}  // namespace
