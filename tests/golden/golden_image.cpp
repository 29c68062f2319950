/*
 * Compares a screenshot with a golden PNG in the source tree, or rewrites that PNG when
 * BRIMLA_UPDATE_GOLDEN is "1". On a missing golden, a size mismatch or differing pixels, it saves
 * the shot in the build folder and names that file in the failure. MakePng builds encoded PNGs
 * from a pixel function for test resources.
 */
#include "golden/golden_image.h"

#include <cstdint>
#include <cstdlib>

#include "kit/sdl/ssdl_image.h"

namespace golden_test {

using SOUI::SAutoRefPtr;
using SOUI::SBitmap;

::testing::AssertionResult MatchesGoldenImage(const SBitmap& shot, const std::string& folder,
                                              const std::string& name, int tolerance) {
    const std::string golden =
        std::string(BRIMLA_SOURCE_DIR) + "/tests/" + folder + "/golden/" + name;
    const char* update = std::getenv("BRIMLA_UPDATE_GOLDEN");
    // Any other value, such as "true", compares instead of writing.
    if (update && std::string(update) == "1") {
        if (!SOUI::SavePng(shot, golden))
            return ::testing::AssertionFailure() << "cannot write " << golden;
        return ::testing::AssertionSuccess() << "golden image written: " << golden;
    }
    // For example, folder "infor" and name "a.png" give "<build>/infor_actual_a.png", so folders
    // sharing an image name keep separate files.
    const std::string actual = std::string(BRIMLA_BINARY_DIR) + "/" + folder + "_actual_" + name;
    SAutoRefPtr<SBitmap> want = SOUI::LoadImageFile(golden);
    if (!want) {
        SOUI::SavePng(shot, actual);
        return ::testing::AssertionFailure()
               << "no golden image " << golden << " (BRIMLA_UPDATE_GOLDEN=1 writes it)";
    }
    // Sizes are checked first because the pixel loop reads both images at the shot's coordinates.
    if (want->Width() != shot.Width() || want->Height() != shot.Height()) {
        SOUI::SavePng(shot, actual);
        return ::testing::AssertionFailure()
               << "size " << shot.Width() << "x" << shot.Height() << ", golden " << want->Width()
               << "x" << want->Height() << "; this run's image: " << actual;
    }
    int bad = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x) {
            const uint32_t a = shot.GetPixel(x, y);
            const uint32_t b = want->GetPixel(x, y);
            // All four 8-bit channels are compared, alpha included. For example, with tolerance 2,
            // channel values 200 and 203 give d = -3, which marks the pixel bad.
            for (int shift = 0; shift < 32; shift += 8) {
                const int d =
                    static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
                if (d > tolerance || d < -tolerance) {
                    if (bad++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
                    // A pixel counts once, however many of its channels differ.
                    break;
                }
            }
        }
    if (bad == 0)
        return ::testing::AssertionSuccess();
    SOUI::SavePng(shot, actual);
    return ::testing::AssertionFailure()
           << bad << " pixels differ from " << golden << " by more than " << tolerance
           << " (first at " << firstX << "," << firstY << "); this run's image: " << actual;
}

std::string MakePng(int w, int h, const std::function<uint32_t(int x, int y)>& fn) {
    SAutoRefPtr<SBitmap> bmp = SBitmap::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp->SetPixel(x, y, fn(x, y));
    std::string out;
    // A failed encode fails the test without stopping it, and the string is still returned.
    EXPECT_TRUE(SOUI::EncodePng(*bmp, &out));
    return out;
}

}  // namespace golden_test
