// Fixture of the tunnel tests: a program folder and a simulation state folder of their own,
// a fast time scale, one Ethernet adapter with its routes, known deployment settings and an
// empty diagnostic log. Everything is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/log_buffer.h"
#include "common/service_settings.h"
#include "common/user_state.h"
#include "platform/config.h"
#include "platform/iphlp.h"
#include "platform/resources.h"
#include "platform/sim.h"
#include "support/sim_doubles.h"
#include "support/temp_dir.h"
#include "tunnel/route_item.h"

namespace tunneltest {

constexpr plat::DWORD kEthIndex = 2;
// A pre-shared key placed in the deployment settings, distinct from the "psk-1" the tests give the
// tunnels.
constexpr wchar_t kSettingsPsk[] = L"settingspsk_42";

// A text that does not parse is reported as a test failure naming the text. The function still
// returns, with 0, so the test goes on.
inline plat::DWORD Addr(const std::string& text) {
    plat::DWORD value = 0;
    EXPECT_TRUE(ParseIPv4(text, value)) << text;
    return value;
}

inline plat::IpAdapterInfo Adapter(const std::string& name, plat::DWORD index,
                                   plat::UINT type = plat::kIfTypeEthernet) {
    plat::IpAdapterInfo a;
    a.adapterName = name;
    a.description = name;
    a.addressLength = 6;
    // The MAC's last byte is the index, so adapters differ in address. An index above 255 keeps
    // only its low byte.
    const plat::BYTE mac[6] = {0x00, 0x16, 0x3e, 0x00, 0x00, static_cast<plat::BYTE>(index)};
    std::memcpy(a.address, mac, sizeof mac);
    a.index = index;
    a.type = type;
    a.ipAddress = "192.168." + std::to_string(index) + ".10";
    a.ipMask = "255.255.255.0";
    return a;
}

inline plat::MibIpForwardRow Row(const std::string& dest, const std::string& mask,
                                 const std::string& nextHop, plat::DWORD ifIndex,
                                 plat::DWORD metric) {
    plat::MibIpForwardRow r;
    r.dwForwardDest = Addr(dest);
    r.dwForwardMask = Addr(mask);
    r.dwForwardNextHop = Addr(nextHop);
    r.dwForwardIfIndex = ifIndex;
    r.dwForwardType = nextHop == "0.0.0.0" ? plat::kRouteTypeDirect : plat::kRouteTypeIndirect;
    r.dwForwardProto = plat::kRouteProtoNetmgmt;
    r.dwForwardMetric1 = metric;
    return r;
}

// The bytes of a file of the source tree.
inline std::string SourceFile(const std::string& relative) {
    // BRIMLA_SOURCE_DIR must be defined when building. A file that cannot be opened yields an
    // empty string.
    std::ifstream in(std::string(BRIMLA_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class TunnelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The config is saved before anything changes so TearDown can put it back. The doubles are
        // told only after SetConfig, so they see the new folders.
        m_savedConfig = plat::Config();
        plat::PlatformConfig config = m_savedConfig;
        config.simDir = m_dir.file("state");
        config.exePathOverride = m_dir.file("Brimla");
        // Scales waits down to a hundredth. Elevated is the default here; a test that needs a
        // plain process sets it back itself.
        config.timeScale = 0.01;
        config.elevated = true;
        plat::SetConfig(config);
        testsupport::ShareConfigWithDoubles();

        // The settings are saved whole and only the L2TP pre-shared key is replaced.
        m_savedSettings = GetServiceSettings();
        ServiceSettings settings = m_savedSettings;
        settings.l2tpPreSharedKey = kSettingsPsk;
        SetServiceSettings(settings);

        plat::sim::ras::SetDialDelay(0);
        plat::sim::iphlp::SetAdapters({Adapter("eth0", kEthIndex)});
        plat::sim::iphlp::SetBaseRoutes({
            Row("0.0.0.0", "0.0.0.0", "192.168.2.1", kEthIndex, 100),
            Row("192.168.2.0", "255.255.255.0", "0.0.0.0", kEthIndex, 100),
        });
        // The last dial error is reset, so a failed dial from an earlier test cannot show through.
        g_nLastDialError = 0;
        CLogBuffer::GetInstance()->Clear();
    }

    void TearDown() override {
        // Undoes SetUp's changes. The config goes back last, and the doubles are then told of the
        // restored config.
        plat::res::RestoreAllForTest();
        CLogBuffer::GetInstance()->Clear();
        SetServiceSettings(m_savedSettings);
        plat::SetConfig(m_savedConfig);
        testsupport::ShareConfigWithDoubles();
    }

    // Path of a file in the program folder.
    std::string ProgramFile(const std::string& name) const { return m_dir.file(name); }
    bool ProgramFileExists(const std::string& name) const {
        return std::ifstream(m_dir.file(name)).good();
    }
    std::string ReadProgramFile(const std::string& name) const {
        std::ifstream in(m_dir.file(name), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Lines of the diagnostic log that contain the text.
    static int LogLinesWith(const std::wstring& text) {
        int n = 0;
        for (const auto& line : CLogBuffer::GetInstance()->GetLines()) {
            if (line.str().find(text) != std::wstring::npos)
                ++n;
        }
        return n;
    }

    // A one-entry phonebook of another program folder (leftovers and hand-made entries).
    std::wstring WritePhonebook(const std::string& name, const std::string& entry, int strategy,
                                const std::string& guid, const std::string& phone = "203.0.113.9") {
        // Writes CRLF lines with the given entry name, strategy, GUID and phone number. The
        // returned path widens each byte to one wide character.
        const std::string path = m_dir.file(name);
        std::ofstream out(path, std::ios::binary);
        out << "[" << entry << "]\r\nEncoding=1\r\nType=2\r\nGuid=" << guid
            << "\r\nVpnStrategy=" << strategy << "\r\nPreSharedKey=\r\n\r\nMEDIA=rastapi\r\n"
            << "\r\nDEVICE=vpn\r\nPhoneNumber=" << phone << "\r\n";
        return std::wstring(path.begin(), path.end());
    }

private:
    // The temporary folder holds the simulation state and, through exePathOverride, the program
    // folder that ProgramFile and WritePhonebook use.
    testsupport::TempDir m_dir;
    plat::PlatformConfig m_savedConfig;
    ServiceSettings m_savedSettings;
};

}  // namespace tunneltest
