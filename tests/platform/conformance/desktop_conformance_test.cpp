// The desktop services beside the windows: the clipboard, the shell hand-over and the screen
// work area. Under Wine the work area is Wine's own desktop, so only its shape is checked.
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipboard.h"
#include "platform/errors.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "tests/platform/conformance/conformance.h"

namespace {

namespace clipboard = plat::clipboard;
using ClipboardConformance = conformance::Conformance;
using ShellConformance = conformance::Conformance;
using ScreenConformance = conformance::Conformance;

std::wstring ReadClipboard() {
    std::wstring text = L"unread";
    EXPECT_EQ(0u, clipboard::Open(0));
    EXPECT_EQ(0u, clipboard::GetUnicodeText(&text));
    EXPECT_EQ(0u, clipboard::Close());
    return text;
}

TEST_F(ClipboardConformance, TextGoesOnAndStaysAfterClose) {
    ASSERT_EQ(0u, clipboard::Open(0));
    ASSERT_EQ(0u, clipboard::Empty());
    ASSERT_EQ(0u, clipboard::SetUnicodeText(std::wstring(L"\u8d26\u53f7 user1\0tail", 13)));
    ASSERT_EQ(0u, clipboard::Close());
    EXPECT_EQ(L"\u8d26\u53f7 user1", ReadClipboard()) << "kept up to the first NUL";

    ASSERT_EQ(0u, clipboard::Open(0));
    EXPECT_EQ(0u, clipboard::Open(0)) << "the same thread may open it again";
    ASSERT_EQ(0u, clipboard::SetUnicodeText(L"second"));
    ASSERT_EQ(0u, clipboard::Close());
    EXPECT_EQ(L"second", ReadClipboard());

    ASSERT_EQ(0u, clipboard::Open(0));
    ASSERT_EQ(0u, clipboard::Empty());
    ASSERT_EQ(0u, clipboard::Close());
    EXPECT_EQ(L"", ReadClipboard());
}

TEST_F(ClipboardConformance, CallsNeedTheClipboardOpenByThisThread) {
    std::wstring text;
    EXPECT_EQ(plat::kErrorClipboardNotOpen, clipboard::Empty());
    EXPECT_EQ(plat::kErrorClipboardNotOpen, clipboard::SetUnicodeText(L"x"));
    EXPECT_EQ(plat::kErrorClipboardNotOpen, clipboard::Close());
    EXPECT_EQ(plat::kErrorInvalidParameter, clipboard::GetUnicodeText(nullptr));

    // Another thread opening it for the same (no) window takes it over.
    ASSERT_EQ(0u, clipboard::Open(0));
    plat::DWORD otherOpen = 1;
    std::thread([&] {
        otherOpen = clipboard::Open(0);
        EXPECT_EQ(0u, clipboard::SetUnicodeText(L"other"));
        if (!conformance::kWindows)
            return;  // the simulation leaves it open, for the refusal below
        EXPECT_EQ(0u, clipboard::Close());
    }).join();
    EXPECT_EQ(0u, otherOpen);
    EXPECT_EQ(plat::kErrorClipboardNotOpen, clipboard::SetUnicodeText(L"x"));
    EXPECT_EQ(plat::kErrorClipboardNotOpen, clipboard::Close());
    if (conformance::kWindows)
        return;
    // A window of another thread is refused while the first holds it (a real window on
    // Windows, so only here).
    EXPECT_EQ(plat::kErrorAccessDenied, clipboard::Open(0x1234));
    EXPECT_EQ(0u, clipboard::Open(0));
    EXPECT_EQ(0u, clipboard::Close());
    EXPECT_EQ(L"other", ReadClipboard());
}

// Only web addresses: a file or folder, by any path (a share's above all), is never handed over.
TEST_F(ShellConformance, OnlyWebAddressesAreOpened) {
    std::ofstream(File("present.txt")) << "x";
    struct Row {
        std::wstring target;
        plat::DWORD error;
    };
    const std::vector<Row> rows = {
        {L"", plat::kErrorInvalidParameter},
        {L"ftp://127.0.0.1/file", plat::kErrorInvalidParameter},
        {L"javascript:alert(1)", plat::kErrorInvalidParameter},
        {L"file:///etc/passwd", plat::kErrorInvalidParameter},
        {L"cmd.exe /c calc", plat::kErrorInvalidParameter},
        {L"notepad", plat::kErrorInvalidParameter},
        {L"relative\\readme.txt", plat::kErrorInvalidParameter},
        {L"https://", plat::kErrorInvalidParameter},
        {L"http://127.0.0.1/\r\nx", plat::kErrorInvalidParameter},
        {WideFile("present.txt"), plat::kErrorInvalidParameter},
        {WideFile("missing.txt"), plat::kErrorInvalidParameter},
        {WideFile(""), plat::kErrorInvalidParameter},
        {L"\\\\127.0.0.1\\share\\notice.txt", plat::kErrorInvalidParameter},
        {L"//127.0.0.1/share/notice.txt", plat::kErrorInvalidParameter},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.error, plat::shell::Open(row.target))
            << std::string(row.target.begin(), row.target.end());
    }
    EXPECT_TRUE(plat::shell::IsWebAddress(L"HTTPS://127.0.0.1/pay?order=1"));
}

TEST_F(ScreenConformance, WorkAreaIsARectangle) {
    EXPECT_EQ(plat::kErrorInvalidParameter, plat::GetWorkArea(nullptr));
    plat::ScreenRect area;
    ASSERT_EQ(0u, plat::GetWorkArea(&area));
    EXPECT_GT(area.right, area.left);
    EXPECT_GT(area.bottom, area.top);
    if (!conformance::kWindows) {
        EXPECT_EQ(0, area.left);
        EXPECT_EQ(0, area.top);
        EXPECT_EQ(1920, area.right);
        EXPECT_EQ(1040, area.bottom);
    }
}

// With one screen (Wine's desktop, the simulation's default) every window and point is on it,
// wherever it lies: the work area of a window's or the pointer's screen is the primary one.
TEST_F(ScreenConformance, TheScreenOfAWindowOrPointIsTheNearestOne) {
    plat::ScreenRect primary;
    ASSERT_EQ(0u, plat::GetWorkArea(&primary));
    const plat::LONG w = primary.right - primary.left;
    const plat::LONG h = primary.bottom - primary.top;
    const plat::ScreenRect rects[] = {
        primary,
        {primary.left + 10, primary.top + 10, primary.left + 360, primary.top + 560},
        {primary.right - 100, primary.top + 20, primary.right + 250, primary.top + 570},  // across
        {primary.right + 5000, primary.bottom + 5000, primary.right + 5350, primary.bottom + 5550},
        {primary.left - 400, primary.top - 600, primary.left - 50, primary.top - 50},
        {primary.left + 20, primary.top + 20, primary.left + 20, primary.top + 20},  // no size
    };
    for (const plat::ScreenRect& rect : rects) {
        plat::ScreenRect area;
        ASSERT_EQ(0u, plat::GetWorkAreaNear(rect, &area)) << rect.left << "," << rect.top;
        EXPECT_EQ(area, primary) << rect.left << "," << rect.top;
    }
    struct Point {
        plat::LONG x;
        plat::LONG y;
    };
    const Point points[] = {{primary.left + w / 2, primary.top + h / 2},
                            {primary.left, primary.top},
                            {primary.right + 3000, primary.top - 3000}};
    for (const Point& p : points) {
        plat::ScreenRect area;
        ASSERT_EQ(0u, plat::GetWorkAreaAt(p.x, p.y, &area)) << p.x << "," << p.y;
        EXPECT_EQ(area, primary) << p.x << "," << p.y;
    }
    EXPECT_EQ(plat::kErrorInvalidParameter, plat::GetWorkAreaNear(primary, nullptr));
    EXPECT_EQ(plat::kErrorInvalidParameter, plat::GetWorkAreaAt(0, 0, nullptr));
}

}  // namespace
