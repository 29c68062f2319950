// The screens' work areas: which screen a window or the pointer is on (the one holding most
// of it, else the nearest), and the simulated screens of the configuration beside the primary.
#include <gtest/gtest.h>

#include <vector>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/screen.h"
#include "tests/platform/sim_fixture.h"

namespace {

using plat::ScreenRect;

// The primary screen and a taller one on its right, lower.
const ScreenRect kPrimary{0, 0, 1920, 1040};
// Spans x 1920 to 3200 and y 200 to 1224, starting exactly where the primary ends. The right and
// bottom edges are exclusive: pixel (1920, 200) belongs to this screen and pixel (1919, 1039) to
// the primary.
const ScreenRect kRight{1920, 200, 3200, 1224};

// Overlap decides first. For example, {1700..2050} has 220 columns on the primary and 130 on the
// right screen, so it goes to the primary. {1800..2150} has 120 and 230, so it goes to the right
// screen. {1745..2095} splits 175 and 175, and the tie goes to the earlier screen, index 0. A
// rectangle that overlaps neither screen goes to the nearest one.
TEST(ScreenChoice, AWindowIsOnTheScreenHoldingMostOfItElseTheNearest) {
    const std::vector<ScreenRect> two{kPrimary, kRight};
    struct Case {
        const char* what;
        ScreenRect rect;
        size_t screen;
    };
    const Case cases[] = {
        {"whole on the primary", {100, 100, 450, 650}, 0},
        {"whole on the right one", {2000, 300, 2350, 850}, 1},
        {"across the edge, more on the primary", {1700, 300, 2050, 850}, 0},
        {"across the edge, more on the right one", {1800, 300, 2150, 850}, 1},
        {"across the edge, half and half: the earlier", {1745, 300, 2095, 850}, 0},
        {"below the primary, partly on the right one", {1800, 1100, 2000, 1200}, 1},
        {"off to the right of both", {4000, 500, 4350, 1050}, 1},
        {"above the right one, nearer the primary", {1900, -300, 2100, -100}, 0},
        {"far below the primary", {300, 2000, 650, 2550}, 0},
        {"the right one's first pixel", {1920, 200, 1920, 200}, 1},
        {"the primary's last pixel", {1919, 1039, 1919, 1039}, 0},
        {"between them, below the primary's bottom", {1919, 1100, 1919, 1100}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ScreenIndexNear(two, c.rect), c.screen) << c.what;
    // An empty screen list still yields index 0.
    EXPECT_EQ(plat::ScreenIndexNear({}, kPrimary), 0u);
    // A single screen is chosen however far away the rectangle is.
    EXPECT_EQ(plat::ScreenIndexNear({kPrimary}, ScreenRect{5000, 5000, 5100, 5100}), 0u);
}

using SimScreens = simtest::SimTest;

TEST_F(SimScreens, TheConfigurationsScreensGiveTheWorkAreaOfEach) {
    plat::PlatformConfig config = plat::Config();
    // workArea holds the primary as left, top, right, bottom.
    config.workArea[0] = kPrimary.left;
    config.workArea[1] = kPrimary.top;
    config.workArea[2] = kPrimary.right;
    config.workArea[3] = kPrimary.bottom;
    config.otherWorkAreas = {ScreenRect{}, kRight};  // an empty one is no screen
    plat::SetConfig(config);

    ScreenRect area;
    ASSERT_EQ(plat::GetWorkArea(&area), 0u);
    EXPECT_EQ(area, kPrimary);
    // This is the same rectangle as the "more on the right one" case above, so it gets the right
    // screen's work area even with the empty entry listed before it.
    ASSERT_EQ(plat::GetWorkAreaNear(ScreenRect{1800, 300, 2150, 850}, &area), 0u);
    EXPECT_EQ(area, kRight);
    ASSERT_EQ(plat::GetWorkAreaNear(ScreenRect{1700, 300, 2050, 850}, &area), 0u);
    EXPECT_EQ(area, kPrimary);
    // The point (2500, 1100) lies inside kRight, whose rows run from 200 to 1224.
    ASSERT_EQ(plat::GetWorkAreaAt(2500, 1100, &area), 0u);
    EXPECT_EQ(area, kRight);
    ASSERT_EQ(plat::GetWorkAreaAt(2500, 1100 + 500, &area), 0u);  // below it: the nearest
    EXPECT_EQ(area, kRight);
    ASSERT_EQ(plat::GetWorkAreaAt(10, 10, &area), 0u);
    EXPECT_EQ(area, kPrimary);
    // Both lookups refuse a null output pointer.
    EXPECT_EQ(plat::GetWorkAreaNear(kPrimary, nullptr), plat::kErrorInvalidParameter);
    EXPECT_EQ(plat::GetWorkAreaAt(0, 0, nullptr), plat::kErrorInvalidParameter);
}

}  // namespace
