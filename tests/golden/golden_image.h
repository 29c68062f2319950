// Golden screenshots: a window's picture compared with the reviewed image in the source tree.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "kit/render.h"

namespace golden_test {

// Compares shot with tests/<folder>/golden/<name>, every channel of every pixel within
// tolerance. With BRIMLA_UPDATE_GOLDEN=1 in the environment the golden image is written
// instead. A failed comparison leaves this run's image in the build folder and names it.
::testing::AssertionResult MatchesGoldenImage(const SOUI::SBitmap& shot, const std::string& folder,
                                              const std::string& name, int tolerance);

}  // namespace golden_test
