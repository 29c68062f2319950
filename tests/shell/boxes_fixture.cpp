#include "boxes_fixture.h"

#include <fstream>
#include <sstream>

#include "kit/sevents.h"

namespace ctrls_test {

using namespace SOUI;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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
    const std::string dir = std::string(BRIMLA_SOURCE_DIR) + "/ui/shell/boxes/";
    for (const char* name : {"XML_TIPBOX", "XML_TIPBOX314", "tipwnd", "XML_BACKBOX"}) {
        const std::string xml = ReadFile(dir + name + ".xml");
        ASSERT_FALSE(xml.empty()) << name;
        const std::string n(name);
        res.Add(L"LAYOUT", std::wstring(n.begin(), n.end()).c_str(), xml);
    }
    LoadUiDef(
        R"(<uidef><font face="微软雅黑" size="12"/><string><title value="棱枫代理"/></string></uidef>)");
}

std::vector<std::wstring> BoxesFixture::PageTexts(SWindow& page) {
    std::vector<std::wstring> out;
    CollectTexts(page, &out);
    return out;
}

SWindow* BoxesFixture::NthByName(SWindow& root, const wchar_t* name, int n) {
    std::vector<SWindow*> found;
    Collect(root, name, &found);
    return n < static_cast<int>(found.size()) ? found[static_cast<size_t>(n)] : nullptr;
}

void BoxesFixture::Press(SHostDialog& dlg, const wchar_t* what) {
    const std::wstring w = what;
    if (w == L"#1" || w == L"#2") {
        SWindow probe;
        probe.SetID(w == L"#1" ? IDOK : IDCANCEL);
        EventCmd evt(&probe);
        dlg._HandleEvent(&evt);
        return;
    }
    // Pages repeat names ("btn_close" on each): the shown one is meant.
    std::vector<SWindow*> found;
    Collect(dlg, what, &found);
    for (SWindow* wnd : found)
        if (wnd->IsVisible(TRUE)) {
            EXPECT_TRUE(driver->ClickWindow(wnd));
            return;
        }
    ADD_FAILURE() << "no shown control " << std::string(w.begin(), w.end());
}

}  // namespace ctrls_test
