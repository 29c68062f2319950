// The font the raster target takes where none is fixed (Windows without its Chinese UI fonts):
// one that draws Latin letters, digits and Chinese, whatever other fonts come before it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sdl/ui_font_choice.h"
#include "support/temp_dir.h"

namespace {

using SOUI::raster::ChooseUiFont;

// A file of the host as the test program opens it (under Wine the host's root is drive Z:).
std::string HostFile(const char* path) {
#ifdef _WIN32
    return std::string("Z:") + path;
#else
    return path;
#endif
}

const std::string kMicroHeiFile = HostFile("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
const std::string kDejaVuFile = HostFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
// Chinese glyphs and no Latin letters (fonts-droid-fallback).
const std::string kDroidFallbackFile =
    HostFile("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf");

struct Case {
    std::vector<std::string> files;
    std::string chosen;
};

void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string listed;
        for (const std::string& file : c.files)
            listed += file + " ";
        SCOPED_TRACE(listed);
        EXPECT_EQ(ChooseUiFont(c.files), c.chosen);
    }
}

TEST(UiFontChoice, AFontWithChineseAndLatinLettersWinsOverOnesBeforeIt) {
    testsupport::TempDir dir;
    const std::string missing = (dir.path() / "missing.ttf").string();
    const std::string notAFont = (dir.path() / "text.ttf").string();
    std::ofstream(notAFont) << "not a font";
    Check({
        {{kMicroHeiFile}, kMicroHeiFile},
        {{kDejaVuFile, kMicroHeiFile}, kMicroHeiFile},  // Latin letters alone are not enough
        {{missing, notAFont, kMicroHeiFile}, kMicroHeiFile},
        {{kDejaVuFile}, kDejaVuFile},  // no Chinese font at all: Latin letters and digits at least
        {{missing, notAFont}, ""},
        {{}, ""},
    });
}

TEST(UiFontChoice, AChineseFontWithoutLatinLettersIsNeverTheUiFont) {
    if (!std::filesystem::exists(kDroidFallbackFile))
        GTEST_SKIP() << kDroidFallbackFile
                     << " is not installed (scripts/install-deps installs it)";
    Check({
        {{kDroidFallbackFile, kMicroHeiFile}, kMicroHeiFile},
        {{kDroidFallbackFile, kDejaVuFile}, kDejaVuFile},
        {{kDroidFallbackFile}, ""},
    });
}

}  // namespace
