// Test fixture: a temporary folder that the platform layer takes as the program's folder
// for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/config.h"
#include "platform/fs.h"
#include "support/temp_dir.h"

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = plat::Config();
        plat::PlatformConfig config = m_saved;
        config.exePathOverride = m_dir.file("brimla.exe");
        plat::SetConfig(config);
    }
    void TearDown() override { plat::SetConfig(m_saved); }

    // Path of a file in the program folder.
    std::string File(const std::string& name) const { return m_dir.file(name); }
    std::string ReadFile(const std::string& name) const {
        std::string bytes;
        plat::fs::ReadAll(plat::fs::Path::FromNative(File(name)), &bytes);
        return bytes;
    }
    void WriteFile(const std::string& name, const std::string& bytes) const {
        ASSERT_EQ(plat::fs::WriteAll(plat::fs::Path::FromNative(File(name)), bytes), 0u);
    }

    testsupport::TempDir m_dir;

private:
    plat::PlatformConfig m_saved;
};
