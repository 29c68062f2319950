// Golden screenshots: a window's picture compared with the reviewed image in the source tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "kit/render.h"

namespace golden_test {

// Compares shot with tests/<folder>/golden/<name>, every channel of every pixel within
// tolerance. With BRIMLA_UPDATE_GOLDEN=1 in the environment the golden image is written
// instead. A failed comparison leaves this run's image in the build folder and names it.
::testing::AssertionResult MatchesGoldenImage(const SOUI::SBitmap& shot, const std::string& folder,
                                              const std::string& name, int tolerance);

// A w x h PNG whose pixel (x, y) is fn(x, y) (0xAARRGGBB), for test resources.
std::string MakePng(int w, int h, const std::function<uint32_t(int x, int y)>& fn);

}  // namespace golden_test
