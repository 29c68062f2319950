// Windows kept whole on the work area: a window moved into it, a companion placed beside
// another, and the pair moved so that both are whole, on 1280x800, 1024x768 and 800x600
// screens with the program's window sizes; a window moved the least off another's parts.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "kit/screen_fit.h"

namespace {

using SOUI::CPoint;
using SOUI::CRect;
using SOUI::CSize;

const CSize kMain(350, 550);
const CSize kInfor(580, 550);
const CSize kMember(850, 530);
constexpr int kOverlap = 10;
constexpr int kBottomBar = 48;  // the main window's bottom bar, kept clear of the companion

bool Inside(const CRect& rc, const CRect& area) {
    return rc.left >= area.left && rc.top >= area.top && rc.right <= area.right &&
           rc.bottom <= area.bottom;
}

TEST(ScreenFit, AWindowIsMovedIntoTheAreaAndALargerOneKeepsItsTitleAndCloseButton) {
    struct Case {
        CRect rc;
        CRect area;
        CPoint at;
    };
    const Case cases[] = {
        {CRect(CPoint(100, 100), kMain), CRect(0, 0, 1280, 800), CPoint(100, 100)},  // whole
        {CRect(CPoint(1000, 400), kMain), CRect(0, 0, 1280, 800), CPoint(930, 250)},
        {CRect(CPoint(-40, -10), kMain), CRect(0, 0, 1280, 800), CPoint(0, 0)},
        {CRect(CPoint(-40, -10), kMain), CRect(60, 30, 1280, 800), CPoint(60, 30)},  // a panel
        // The member centre on 800x600: wider, its right edge (close button) in view.
        {CRect(CPoint(-25, 35), kMember), CRect(0, 0, 800, 600), CPoint(-50, 35)},
        // Taller than the area: the top (title bar) in view.
        {CRect(CPoint(10, 200), kMain), CRect(0, 0, 800, 500), CPoint(10, 0)},
        {CRect(CPoint(10, 200), kMain), CRect(), CPoint(10, 200)},  // no area: as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rc.left << "," << c.rc.top << " in " << c.area.right
                                        << "x" << c.area.bottom);
        const CRect out = SOUI::FitIntoArea(c.rc, c.area);
        EXPECT_EQ(out.TopLeft(), c.at);
        EXPECT_EQ(out.Size(), c.rc.Size());
    }
}

TEST(ScreenFit, ACompanionGoesBesideWhereItIsWhole) {
    struct Case {
        CRect anchor;
        CRect area;
        CPoint at;
    };
    const CRect wide(0, 0, 1920, 1040);
    const CRect small(0, 0, 1280, 800);
    const Case cases[] = {
        // Room on the right: overlapping the anchor's right edge by 10 px.
        {CRect(CPoint(785, 245), kMain), wide, CPoint(1125, 245)},
        // None on the right, room on the left: the other side.
        {CRect(CPoint(900, 100), kMain), small, CPoint(330, 100)},
        // No room on either side: the side with more room, inside the area (over the anchor).
        {CRect(CPoint(465, 125), kMain), small, CPoint(700, 125)},
        {CRect(CPoint(225, 25), kMain), CRect(0, 0, 800, 600), CPoint(220, 25)},
        {CRect(CPoint(450, 25), kMain), CRect(0, 0, 800, 600), CPoint(0, 25)},
        // The anchor dragged past the bottom: the companion stays inside.
        {CRect(CPoint(100, 500), kMain), small, CPoint(440, 250)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.anchor.left << "," << c.anchor.top << " in "
                                        << c.area.right << "x" << c.area.bottom);
        const CRect out = SOUI::PlaceBeside(c.anchor, kInfor, kOverlap, c.area);
        EXPECT_EQ(out.TopLeft(), c.at);
        EXPECT_EQ(out.Size(), kInfor);
        EXPECT_TRUE(Inside(out, c.area));
    }
}

TEST(ScreenFit, ThePairIsMovedSoThatBothAreWhole) {
    struct Case {
        CRect area;
        CPoint main;          // the main window centred on the area, as the program places it
        CPoint mainAt;        // where the pair puts it
        bool inforOnTheLeft;  // the companion on the other side
        bool overlapOnlyBy10;
    };
    const Case cases[] = {
        {CRect(0, 0, 1920, 1040), CPoint(785, 245), CPoint(785, 245), false, true},
        {CRect(0, 0, 1280, 800), CPoint(465, 125), CPoint(360, 125), false, true},
        {CRect(0, 0, 1024, 768), CPoint(337, 109), CPoint(104, 109), false, true},
        // Room for the pair only with the companion on the left: the anchor moves less there.
        {CRect(0, 0, 1280, 800), CPoint(500, 125), CPoint(570, 125), true, true},
        // Room on the right where it is: nothing moves.
        {CRect(0, 0, 1280, 800), CPoint(20, 125), CPoint(20, 125), false, true},
        // No room for the two side by side: the main window at the right edge, the companion
        // over its left part, both close buttons in view.
        {CRect(0, 0, 800, 600), CPoint(225, 25), CPoint(450, 25), true, false},
        // A taskbar on the left: the area starts at 48.
        {CRect(48, 0, 1280, 800), CPoint(489, 125), CPoint(360, 125), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.left << ".." << c.area.right << "x"
                                        << c.area.bottom << " from " << c.main.x);
        const CRect main = SOUI::PlacePair(CRect(c.main, kMain), kInfor, kOverlap, c.area);
        EXPECT_EQ(main.TopLeft(), c.mainAt);
        EXPECT_TRUE(Inside(main, c.area));
        const CRect infor = SOUI::PlaceBeside(main, kInfor, kOverlap, c.area);
        EXPECT_TRUE(Inside(infor, c.area));
        EXPECT_EQ(infor.left < main.left, c.inforOnTheLeft);
        EXPECT_EQ(infor.top, main.top);
        const int overlap = c.inforOnTheLeft ? infor.right - main.left : main.right - infor.left;
        if (c.overlapOnlyBy10) {
            EXPECT_EQ(overlap, kOverlap);
        }
        // The companion lies above the main window: the main window's close button (at its
        // top right) stays out from under it.
        EXPECT_FALSE(infor.PtInRect(CPoint(main.right - 20, main.top + 15)));
    }
}

TEST(ScreenFit, TheCompanionLeavesTheAnchorsBottomBarClearWhenThePairCannotLieSideBySide) {
    struct Case {
        CRect area;
        CPoint main;     // the main window centred on the area, as the program places it
        CPoint mainAt;   // where the pair puts it
        CPoint inforAt;  // where its companion goes
        bool barClear;   // false: the area is too short for that
    };
    const Case cases[] = {
        // Room for the two side by side: as without a bar, the bar clear anyway.
        {CRect(0, 0, 1280, 800), CPoint(465, 125), CPoint(360, 125), CPoint(700, 125), true},
        {CRect(0, 0, 1024, 768), CPoint(337, 109), CPoint(104, 109), CPoint(444, 109), true},
        // No room: the main window at the bottom right, the companion at the top over its
        // upper left part.
        {CRect(0, 0, 800, 600), CPoint(225, 25), CPoint(450, 48), CPoint(0, 0), true},
        {CRect(0, 40, 800, 640), CPoint(225, 65), CPoint(450, 88), CPoint(0, 40), true},
        // Already low enough: it stays there, the companion just above the bar.
        {CRect(0, 0, 800, 600), CPoint(225, 50), CPoint(450, 50), CPoint(0, 2), true},
        // A panel leaves too little height: both at the area's edges, still whole.
        {CRect(0, 0, 800, 560), CPoint(225, 5), CPoint(450, 10), CPoint(0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.top << ".." << c.area.right << "x"
                                        << c.area.bottom << " from " << c.main.y);
        const CRect main =
            SOUI::PlacePair(CRect(c.main, kMain), kInfor, kOverlap, c.area, kBottomBar);
        EXPECT_EQ(main.TopLeft(), c.mainAt);
        EXPECT_TRUE(Inside(main, c.area));
        const CRect infor = SOUI::PlaceBeside(main, kInfor, kOverlap, c.area, kBottomBar);
        EXPECT_EQ(infor.TopLeft(), c.inforAt);
        EXPECT_TRUE(Inside(infor, c.area));
        // Within the 10 px overlap at the sides (the window's shadow margin).
        const CRect bar(main.left + kOverlap, main.bottom - kBottomBar, main.right - kOverlap,
                        main.bottom);
        EXPECT_EQ((infor & bar).IsRectEmpty(), c.barClear);
        EXPECT_FALSE(infor.PtInRect(CPoint(main.right - 20, main.top + 15)));
    }
}

TEST(ScreenFit, ACompanionOverItsDraggedAnchorRisesAboveTheBottomBarAsFarAsTheAreaAllows) {
    struct Case {
        CRect anchor;
        CRect area;
        CPoint at;
    };
    const CRect small(0, 0, 800, 600);
    const Case cases[] = {
        // Beside it: the bar is not in question, the tops stay level.
        {CRect(CPoint(900, 100), kMain), CRect(0, 0, 1280, 800), CPoint(330, 100)},
        {CRect(CPoint(100, 500), kMain), CRect(0, 0, 1280, 800), CPoint(440, 250)},
        // Over it: up to the bar's top.
        {CRect(CPoint(300, 50), kMain), small, CPoint(0, 2)},
        {CRect(CPoint(0, 50), kMain), small, CPoint(220, 2)},
        // Dragged to the top: the companion can go no higher than the area.
        {CRect(CPoint(300, 0), kMain), small, CPoint(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.anchor.left << "," << c.anchor.top << " in "
                                        << c.area.right << "x" << c.area.bottom);
        const CRect out = SOUI::PlaceBeside(c.anchor, kInfor, kOverlap, c.area, kBottomBar);
        EXPECT_EQ(out.TopLeft(), c.at);
        EXPECT_EQ(out.Size(), kInfor);
        EXPECT_TRUE(Inside(out, c.area));
    }
}

TEST(ScreenFit, AWindowMovesTheLeastOffThePartsToKeepClearWhereTheAreaHasRoom) {
    // The main window's title bar, connect buttons and bottom bar, the window at `at`.
    auto mainParts = [](CPoint at) {
        std::vector<CRect> parts{CRect(0, 0, 350, 42), CRect(40, 366, 310, 412),
                                 CRect(48, 502, 302, 534)};
        for (CRect& part : parts)
            part.OffsetRect(at.x, at.y);
        return parts;
    };
    const CSize notice(316, 216);
    const CRect small(0, 0, 800, 600);
    const CPoint mainOnSmall(450, 48);
    struct Case {
        const char* what;
        CRect rc;
        std::vector<CRect> clear;
        CRect area;
        std::optional<CPoint> at;
    };
    const Case cases[] = {
        {"clear already: it stays", CRect(CPoint(1584, 824), notice), mainParts(CPoint(785, 245)),
         CRect(0, 0, 1920, 1040), CPoint(1584, 824)},
        {"off the whole main window: to its left",
         CRect(CPoint(464, 384), notice),
         {CRect(mainOnSmall, kMain)},
         small,
         CPoint(134, 384)},
        {"off its parts: up between the title bar and the buttons", CRect(CPoint(464, 384), notice),
         mainParts(mainOnSmall), small, CPoint(464, 198)},
        {"the off-line window: up off the connect button", CRect(CPoint(473, 295), CSize(300, 150)),
         mainParts(mainOnSmall), small, CPoint(473, 264)},
        {"no part to keep clear: moved into the area",
         CRect(CPoint(700, -20), notice),
         {},
         small,
         CPoint(484, 0)},
        {"no room between the parts",
         CRect(CPoint(50, 50), CSize(700, 500)),
         {CRect(350, 250, 450, 350)},
         small,
         std::nullopt},
        {"larger than the area", CRect(CPoint(0, 0), kMember), {}, small, std::nullopt},
        {"no area", CRect(CPoint(0, 0), notice), {}, CRect(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<CRect> out = SOUI::FindClearPlace(c.rc, c.clear, c.area);
        ASSERT_EQ(out.has_value(), c.at.has_value());
        if (!out)
            continue;
        EXPECT_EQ(out->TopLeft(), *c.at);
        EXPECT_EQ(out->Size(), c.rc.Size());
        EXPECT_TRUE(Inside(*out, c.area));
        for (const CRect& part : c.clear)
            EXPECT_TRUE((*out & part).IsRectEmpty());
    }
}

}  // namespace
