// Host windows on two screens and beside their owner: centred and kept on the screen that the
// window, or its owner while it is hidden, is on; an owned window kept off its owner's parts.
#include <vector>

#include "kit_fixture.h"

namespace {

using namespace SOUI;
using kit_test::KitTest;

const CRect kPrimary(0, 0, 1920, 1040);
const CRect kRight(1920, 0, 3200, 1024);

class ScreensTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        AddLayout(L"box", R"(<SOUI size="300,200"><root/></SOUI>)");
        AddLayout(L"small", R"(<SOUI size="100,50"><root/></SOUI>)");
        app->SetWorkAreas({kPrimary, kRight});
    }
};

TEST_F(ScreensTest, AWindowIsCentredAndKeptOnItsOwnScreenOrItsShownOwners) {
    EXPECT_EQ(app->GetWorkAreaNear(CRect(1800, 100, 2100, 300)), kRight);
    EXPECT_EQ(app->GetWorkAreaAt(CPoint(1919, 5)), kPrimary);
    EXPECT_EQ(app->GetWorkAreaAt(CPoint(1920, 5)), kRight);

    SHostWnd owner(L"LAYOUT:box");
    ASSERT_NE(owner.Create(0, 2000, 100), 0u);
    SHostWnd child(L"LAYOUT:small");
    ASSERT_NE(child.Create(owner.m_hWnd, 10, 10), 0u);
    // Hidden, the owner is centred on the screen it is on; the child, its owner hidden too, on
    // the primary one where it was made.
    owner.CenterWindow();
    EXPECT_EQ(owner.GetWindowRect().TopLeft(), CPoint(2410, 412));
    child.CenterWindow();
    EXPECT_EQ(child.GetWindowRect().TopLeft(), CPoint(910, 495));

    // The owner shown near the right screen's bottom: the child centred on it, kept on that
    // screen.
    owner.SetWindowPos(0, 2900, 880, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    EXPECT_EQ(owner.GetScreenWorkArea(), kRight);
    EXPECT_EQ(child.GetScreenWorkArea(), kRight);  // hidden: its owner's screen
    child.CenterWindow();
    EXPECT_EQ(child.GetWindowRect().TopLeft(), CPoint(3000, 955));
    EXPECT_EQ(owner.GetWindowRect().TopLeft(), CPoint(2900, 880));  // shown: as the user put it

    // A hidden child still on the primary screen goes to the middle of its owner's.
    child.SetWindowPos(0, 300, 300, 0, 0, SWP_NOSIZE);
    child.KeepInWorkArea();
    EXPECT_EQ(child.GetWindowRect().TopLeft(), CPoint(2510, 487));
    // Shown across the screens' edge, mostly on the right one: moved into that one.
    child.SetWindowPos(0, 1890, 600, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    child.KeepInWorkArea();
    EXPECT_EQ(child.GetWindowRect().TopLeft(), CPoint(1920, 600));
    // Mostly on the primary one: into that one.
    child.SetWindowPos(0, 1850, 600, 0, 0, SWP_NOSIZE);
    child.KeepInWorkArea();
    EXPECT_EQ(child.GetWindowRect().TopLeft(), CPoint(1820, 600));
}

// An owner with a title bar and a button to keep clear.
class PartsHost : public SHostWnd {
public:
    PartsHost() : SHostWnd(L"LAYOUT:box") {}
    std::vector<CRect> GetKeepClearParts() override {
        return {CRect(0, 0, 300, 30), CRect(50, 150, 250, 190)};
    }
};

TEST_F(ScreensTest, AnOwnedWindowMovesTheLeastOffItsOwnersPartsWhereThereIsRoom) {
    app->SetWorkArea(CRect(0, 0, 1024, 768));
    PartsHost owner;
    ASSERT_NE(owner.Create(0, 500, 300), 0u);
    SHostWnd child(L"LAYOUT:small");
    ASSERT_NE(child.Create(owner.m_hWnd), 0u);
    struct Case {
        const char* what;
        CRect area;
        bool ownerShown;
        bool offOwner;
        CPoint from;
        CPoint at;
    };
    const CRect screen(0, 0, 1024, 768);
    const Case cases[] = {
        {"over the button: up off it", screen, true, false, CPoint(520, 440), CPoint(520, 400)},
        {"over the title bar: down off it", screen, true, false, CPoint(520, 295),
         CPoint(520, 330)},
        {"between them already", screen, true, false, CPoint(520, 360), CPoint(520, 360)},
        {"off the whole owner: below it", screen, true, true, CPoint(520, 440), CPoint(520, 500)},
        // The owner fills the area's height: off the parts at least.
        {"no room off the owner", CRect(500, 300, 800, 500), true, true, CPoint(520, 440),
         CPoint(520, 400)},
        // No room off the parts: only kept in the area.
        {"no room off the parts", CRect(500, 310, 800, 370), true, false, CPoint(520, 315),
         CPoint(520, 315)},
        {"the owner hidden: nothing to keep clear", screen, false, false, CPoint(520, 440),
         CPoint(520, 440)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app->SetWorkArea(c.area);
        owner.ShowWindow(c.ownerShown ? SW_SHOW : SW_HIDE);
        child.SetWindowPos(0, c.from.x, c.from.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        child.KeepOwnerClear(c.offOwner);
        EXPECT_EQ(child.GetWindowRect().TopLeft(), c.at);
    }
}

}  // namespace
