// Fixture of the simulation tests: a fresh state folder per test and a fast
// time scale; the configuration in force before is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/config.h"
#include "support/temp_dir.h"

namespace simtest {

class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = plat::Config();
        plat::PlatformConfig config = m_saved;
        config.simDir = StateDir();
        config.timeScale = 0.01;
        config.elevated = true;
        plat::SetConfig(config);
    }

    void TearDown() override { plat::SetConfig(m_saved); }

public:
    std::string StateDir() const { return m_dir.file("state"); }
    std::string File(const std::string& name) const { return m_dir.file(name); }

    void SetElevated(bool elevated) {
        plat::PlatformConfig config = plat::Config();
        config.elevated = elevated;
        plat::SetConfig(config);
    }

    // A one-entry phonebook as the program writes it (CR LF lines).
    std::wstring WritePhonebook(const std::string& name, const std::string& entry, int strategy,
                                const std::string& phone,
                                const std::string& guid = "F422DDC4078948FF8F9222105F12E688") {
        const std::string path = File(name);
        std::ofstream out(path, std::ios::binary);
        out << "[" << entry << "]\r\nEncoding=1\r\nType=2\r\nGuid=" << guid
            << "\r\nVpnStrategy=" << strategy << "\r\nPreSharedKey=\r\n\r\nMEDIA=rastapi\r\n"
            << "Port=VPN2-0\r\n\r\nDEVICE=vpn\r\nPhoneNumber=" << phone << "\r\n";
        return std::wstring(path.begin(), path.end());
    }

private:
    testsupport::TempDir m_dir;
    plat::PlatformConfig m_saved;
};

}  // namespace simtest
