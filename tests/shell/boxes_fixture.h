// Set-up of the box tests: the program's resources and the layouts of the
// boxes, and helpers that read and press what a box shows.
#pragma once

#include <string>
#include <vector>

#include "controls_fixture.h"

namespace ctrls_test {

class BoxesFixture : public ShellUiTest {
protected:
    void SetUp() override;

    // The texts of the visible windows on a page, in tree order.
    static std::vector<std::wstring> PageTexts(SOUI::SWindow& page);
    // The n-th window (0-based) of that name in tree order.
    static SOUI::SWindow* NthByName(SOUI::SWindow& root, const wchar_t* name, int n);
    // Clicks the shown control of that name, or, for "#1" / "#2", fires a command from a
    // control with that id.
    void Press(SOUI::SHostDialog& dlg, const wchar_t* what);
};

}  // namespace ctrls_test
