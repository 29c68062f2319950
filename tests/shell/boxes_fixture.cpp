/*
 * Tree-walking helpers for the box tests. Both walks are depth-first and visit children by index,
 * so results come in tree order: Collect gathers windows by name and CollectTexts gathers the
 * visible, non-empty texts. SetUp arms a modal watchdog only after the base set-up has succeeded.
 * Press either sends a command carrying IDOK or IDCANCEL, or clicks the first visible control with
 * the given name.
 */
#include "boxes_fixture.h"

#include "kit/sevents.h"

namespace ctrls_test {

using namespace SOUI;

namespace {

// Pre-order: a matching parent comes before any matching descendant. NthByName counts matches in
// exactly this order.
void Collect(SWindow& w, const wchar_t* name, std::vector<SWindow*>* out) {
    for (int i = 0; i < w.GetChildrenCount(); ++i) {
        SWindow* child = w.GetChild(i);
        if (SStringW(child->GetName()) == name)
            out->push_back(child);
        Collect(*child, name, out);
    }
}

void CollectTexts(SWindow& w, std::vector<std::wstring>* out) {
    for (int i = 0; i < w.GetChildrenCount(); ++i) {
        SWindow* child = w.GetChild(i);
        // The continue comes before the recursion, so a hidden window drops its whole subtree, not
        // just its own text.
        if (!child->IsVisible(FALSE))
            continue;
        const SStringW text = child->GetWindowText();
        if (!text.IsEmpty())
            out->push_back(text.str());
        CollectTexts(*child, out);
    }
}

}  // namespace

void BoxesFixture::SetUp() {
    ShellUiTest::SetUp();
    if (HasFatalFailure())
        return;
    app->SetModalWatchdog(10000);  // a box nobody answers fails instead of hanging
}

std::vector<std::wstring> BoxesFixture::PageTexts(SWindow& page) {
    std::vector<std::wstring> out;
    CollectTexts(page, &out);
    return out;
}

SWindow* BoxesFixture::NthByName(SWindow& root, const wchar_t* name, int n) {
    std::vector<SWindow*> found;
    Collect(root, name, &found);
    // When fewer than n+1 windows match, the result is nullptr rather than an out-of-range read.
    return n < static_cast<int>(found.size()) ? found[static_cast<size_t>(n)] : nullptr;
}

void BoxesFixture::Press(SHostDialog& dlg, const wchar_t* what) {
    const std::wstring w = what;
    if (w == L"#1" || w == L"#2") {
        // A bare window that carries only the id acts as the event's sender. The dialog's command
        // handling then sees IDOK or IDCANCEL even though no such button is on screen.
        SWindow probe;
        probe.SetID(w == L"#1" ? IDOK : IDCANCEL);
        EventCmd evt(&probe);
        dlg._HandleEvent(&evt);
        return;
    }
    // Pages repeat names ("btn_close" on each): the shown one is meant.
    std::vector<SWindow*> found;
    Collect(dlg, what, &found);
    // The first visible match in tree order gets the click. A hidden page's same-named control is
    // passed over.
    for (SWindow* wnd : found)
        if (wnd->IsVisible(TRUE)) {
            EXPECT_TRUE(driver->ClickWindow(wnd));
            return;
        }
    ADD_FAILURE() << "no shown control " << std::string(w.begin(), w.end());
}

}  // namespace ctrls_test
