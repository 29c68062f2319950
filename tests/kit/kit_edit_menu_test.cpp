// The edits' right-click menu from the program's template, and the input
// method and OLE calls that have no effect here.
#include "kit_fixture.h"

namespace {

using namespace SOUI;
using kit_test::KitTest;

// Five items with ids 1 to 5 and one separator; the ids passed to Pick refer to these items.
const char kEditMenu[] = R"(<editmenu itemHeight="26">
  <item id="1">剪切</item><item id="2">复制</item><item id="3">粘贴</item>
  <item id="4">删除</item><sep/><item id="5">全选</item></editmenu>)";

// Four edits: a plain one, a password one, a digits-only one limited to six characters, and a
// read-only one.
class EditMenuTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        AddLayout(L"form", R"(<SOUI size="300,120"><root>
            <edit name="user" pos="10,10" size="120,24"/>
            <edit name="pass" pos="10,40" size="120,24" password="1"/>
            <edit name="code" pos="10,70" size="120,24" number="1" maxBuf="6"/>
            <edit name="log" pos="150,10" size="120,60" readOnly="1"/>
            </root></SOUI>)");
        // Held in a unique_ptr so that TearDown can destroy the window before KitTest::TearDown
        // runs.
        host = std::make_unique<SHostWnd>(L"LAYOUT:form");
        ASSERT_NE(host->Create(0), 0u);
        host->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        host.reset();
        KitTest::TearDown();
    }
    void SetTemplate(const char* xml) {
        // Parses the XML and hands its editmenu node to the singleton; a parse failure ends only
        // this helper.
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(xml));
        SRicheditMenuDef::getSingleton().SetMenuTemplate(doc.child("editmenu"));
    }
    // Right-clicks the edit and picks the item; the menu's items are noted.
    void Pick(const wchar_t* edit, UINT id) {
        // The hook is registered before the right-click. It records each item, writing "-" for a
        // separator, and returns the id to pick; id 0 picks nothing.
        shown.clear();
        driver->OnNextMenu([this, id](const std::vector<SMenuItemInfo>& items) {
            for (const auto& item : items)
                shown.push_back(item.separator ? SStringW(L"-") : item.text);
            return id;
        });
        ASSERT_TRUE(driver->RightClick(*host, edit));
    }
    SEdit* Edit(const wchar_t* name) { return host->FindChildByName2<SEdit>(name); }

    std::unique_ptr<SHostWnd> host;
    std::vector<SStringW> shown;
};

TEST_F(EditMenuTest, NoTemplateNoMenu) {
    driver->OnNextMenu([](const std::vector<SMenuItemInfo>&) { return 0u; });
    ASSERT_TRUE(driver->RightClick(*host, L"user"));
    // With no template, no menu opens, so the registered hook is never used and stays pending.
    EXPECT_EQ(app->PendingModalHooks(), 1u);  // no menu came up
}

TEST_F(EditMenuTest, SelectAllCopyCutPasteDelete) {
    SetTemplate(kEditMenu);
    Edit(L"user")->SetWindowText(L"alice");
    // Copy with nothing selected leaves the clipboard empty.
    Pick(L"user", 2);  // copy with nothing selected: nothing
    EXPECT_EQ(shown, (std::vector<SStringW>{L"剪切", L"复制", L"粘贴", L"删除", L"-", L"全选"}));
    EXPECT_EQ(app->GetMemClipboard().GetText(), L"");
    Pick(L"user", 5);
    EXPECT_TRUE(Edit(L"user")->IsAllSelected());
    Pick(L"user", 2);
    EXPECT_EQ(app->GetMemClipboard().GetText(), L"alice");
    EXPECT_EQ(Edit(L"user")->GetWindowText(), L"alice");
    Pick(L"user", 1);  // cut
    EXPECT_EQ(Edit(L"user")->GetWindowText(), L"");
    Pick(L"user", 3);  // paste
    Pick(L"user", 3);
    // After the cut, two pastes of "alice" give "alicealice".
    EXPECT_EQ(Edit(L"user")->GetWindowText(), L"alicealice");
    Pick(L"user", 5);
    Pick(L"user", 4);  // delete
    EXPECT_EQ(Edit(L"user")->GetWindowText(), L"");
    // Typing over a selection replaces it.
    Edit(L"user")->SetWindowText(L"bob");
    Pick(L"user", 5);  // the menu focused the edit
    // Select all left the focus in the edit, so a WM_CHAR sent to the host reaches it and replaces
    // "bob" with "x".
    host->SendMessage(WM_CHAR, L'x', 0);
    EXPECT_EQ(Edit(L"user")->GetWindowText(), L"x");
    // A click ends the selection.
    Pick(L"user", 5);
    ASSERT_TRUE(driver->Type(*host, L"user", L"y"));
    EXPECT_EQ(Edit(L"user")->GetWindowText(), L"xy");
}

TEST_F(EditMenuTest, PasswordNumberAndReadOnlyEditsKeepTheirRules) {
    SetTemplate(kEditMenu);
    Edit(L"pass")->SetWindowText(L"secret");
    app->GetMemClipboard().Open(0);
    app->GetMemClipboard().SetUnicodeText(L"12a34\r\n5678");
    app->GetMemClipboard().Close();
    // Select all, copy and cut on the password edit leave both the clipboard and the password
    // unchanged.
    Pick(L"pass", 5);
    Pick(L"pass", 2);
    Pick(L"pass", 1);
    EXPECT_EQ(app->GetMemClipboard().GetText(), L"12a34\r\n5678");  // never the password
    EXPECT_EQ(Edit(L"pass")->GetWindowText(), L"secret");
    Pick(L"code", 3);
    // Pasting "12a34\r\n5678" keeps only the digits, "12345678", then cuts them to six characters,
    // giving "123456".
    EXPECT_EQ(Edit(L"code")->GetWindowText(), L"123456");  // digits only, up to maxBuf
    Edit(L"log")->SetWindowText(L"line");
    // On the read-only edit, paste, select all and delete all leave "line" in place.
    Pick(L"log", 3);
    Pick(L"log", 5);
    Pick(L"log", 4);
    EXPECT_EQ(Edit(L"log")->GetWindowText(), L"line");
    Pick(L"log", 2);  // a read-only text may be copied
    EXPECT_EQ(app->GetMemClipboard().GetText(), L"line");
}

TEST_F(EditMenuTest, TemplateIsResetBeforeTheNewOneIsCopiedIn) {
    SetTemplate(kEditMenu);
    // The second template replaces the first, so only its single item appears; id 0 closes the
    // menu without picking anything.
    SetTemplate(R"(<editmenu><item id="5">全选</item></editmenu>)");
    Pick(L"user", 0);
    EXPECT_EQ(shown, std::vector<SStringW>{L"全选"});
    // An empty node clears the template, and GetMenuTemplate then reads as false.
    SRicheditMenuDef::getSingleton().SetMenuTemplate(pugi::xml_node());
    EXPECT_FALSE(SRicheditMenuDef::getSingleton().GetMenuTemplate());
}

TEST_F(EditMenuTest, InputMethodAndOleCallsAreAccepted) {
    const HWND hwnd = host->m_hWnd;
    // A real window gets a non-zero input context; a null window gets 0, and releasing with it
    // fails.
    const HIMC imc = ImmGetContext(hwnd);
    EXPECT_NE(imc, 0u);
    ImmAssociateContext(hwnd, 0);
    EXPECT_TRUE(ImmReleaseContext(hwnd, imc));
    EXPECT_EQ(ImmGetContext(0), 0u);
    EXPECT_FALSE(ImmReleaseContext(0, imc));
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    OleUninitialize();
    // Typing still works.
    ASSERT_TRUE(driver->Type(*host, L"user", L"ab"));
    EXPECT_EQ(Edit(L"user")->GetWindowText(), L"ab");
}

}  // namespace
