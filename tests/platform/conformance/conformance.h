// Fixture of the conformance tables, which run against the posix and sim backends here and
// against the Win32 backend on Windows (under Wine in CI). On Linux each test gets a fresh
// simulation state folder; everywhere the time scale is fast.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/config.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "support/temp_dir.h"

using DWORD = plat::DWORD;
using BYTE = plat::BYTE;

namespace conformance {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// True when the Win32 backend runs under Wine, which only stubs some areas (RAS, route
// writes): their tables then check the protocol only.
bool UnderWine();

// The system's ANSI and OEM code pages: Windows' own there (GetACP, GetOEMCP), the simulated
// system's here (the platform configuration's).
uint32_t SystemAnsiCodePage();
uint32_t SystemOemCodePage();

class Conformance : public ::testing::Test {
protected:
    void SetUp() override {
        plat::PlatformConfig config = m_saved;
        config.simDir = m_dir.file("state");
        config.userDataDir = m_dir.file("user-data");  // the user's data-protection key
        config.secretService = false;
        config.timeScale = 0.01;
        // The simulated system's code pages, those of a Chinese Windows (under Wine the tests run
        // in a Chinese locale, whose code pages are these).
        config.oemCp = 936;
        config.ansiCp = 936;
        plat::SetConfig(config);
    }

    void TearDown() override { plat::SetConfig(m_saved); }

    // A path inside the test's own folder.
    std::string File(const std::string& name) const { return m_dir.file(name); }
    std::wstring WideFile(const std::string& name) const {
        return plat::Utf8ToWide(m_dir.file(name));
    }

private:
    testsupport::TempDir m_dir;
    plat::PlatformConfig m_saved = plat::Config();
};

}  // namespace conformance
