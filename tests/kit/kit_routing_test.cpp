// Event routing and mouse/keyboard input through the host.
#include "kit_fixture.h"

namespace {

using namespace SOUI;
using kit_test::KitTest;

// A host that records its message map and event map.
class RecordingHost : public SHostDialog {
public:
    explicit RecordingHost(LPCWSTR layout) : SHostDialog(layout) {}
    // The log holds, in order, "map:..." entries from the message map and "host:<event id>:<sender
    // name>" entries from the event handler.
    std::vector<std::wstring> log;
    bool handleCommands = false;

    // Only left-button-down is recorded, and returning FALSE lets the kit process the message as
    // usual.
    BOOL ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT&) override {
        if (msg == WM_LBUTTONDOWN)
            log.push_back(L"map:lbuttondown");
        return FALSE;
    }
    BOOL _HandleEvent(EventArgs* evt) override {
        if (evt->GetID() == EVT_CMD || evt->GetID() == EVT_LBUTTONUP ||
            evt->GetID() == EVT_OFPANEL || evt->GetID() == EVT_MOUSE_HOVER ||
            evt->GetID() == EVT_MOUSE_LEAVE) {
            // For the five event ids listed, the entry is recorded before the base class runs, so
            // it appears whatever the base class does with the event.
            std::wstring entry =
                L"host:" + std::to_wstring(evt->GetID()) + L":" + evt->nameFrom.str();
            if (auto* panel = EventCast<EventOfPanel>(evt))
                entry += L":" + std::wstring(panel->pOrgEvt->nameFrom.str());
            log.push_back(entry);
        }
        // With handleCommands set, commands stop here with TRUE and SHostDialog::_HandleEvent
        // never receives them.
        if (handleCommands && evt->GetID() == EVT_CMD)
            return TRUE;
        return SHostDialog::_HandleEvent(evt);
    }
};

// btn_under (210..250, 10..30) lies inside update_detection (200..300, 0..100), which comes later
// in the layout; the button at 60,10 has neither name nor id; btn_ok carries id 1.
const char* kButtons = R"(<SOUI size="300,200"><root>
    <imgbtn name="btn_a" pos="10,10" size="40,20"/>
    <imgbtn pos="60,10" size="40,20"/>
    <window name="frame" pos="10,40" size="100,40"><imgbtn name="btn_in" pos="0,0" size="40,20"/></window>
    <imgbtn name="btn_under" pos="210,10" size="40,20"/>
    <window name="update_detection" pos="200,0" size="100,100"/>
    <text name="label" pos="10,100" size="60,20">text</text>
    <window name="url_text" pos="10,130" size="100,40"><richedit name="edit_content" pos="0,0" size="100,40"/></window>
    <imgbtn name="btn_ok" id="1" pos="150,150" size="40,20"/>
    </root></SOUI>)";

TEST_F(KitTest, SubscribersRunBeforeTheHostMapAndBubbleUpStopsIt) {
    AddLayout(L"buttons", kButtons);
    RecordingHost host(L"LAYOUT:buttons");
    ASSERT_NE(host.Create(0), 0u);
    SWindow* btn = host.FindChildByName(L"btn_a");
    // This subscriber returns true and the next returns false; both still run and both reach the
    // log, so a return value does not stop later subscribers.
    auto first = [&host](EventArgs*) {
        host.log.push_back(L"sub1");
        return true;
    };
    btn->subscribeEvent(EVT_CMD, Subscriber(first));
    btn->subscribeEvent(EVT_CMD, Subscriber([&host](EventArgs*) {
                            host.log.push_back(L"sub2");
                            return false;
                        }));
    ASSERT_TRUE(driver->Click(host, L"btn_a"));
    // The message map sees button-down before any event; then the 8108 entry, the subscribers in
    // subscription order, and last the host's 10000 entry.
    const std::vector<std::wstring> expected = {L"map:lbuttondown", L"host:8108:btn_a", L"sub1",
                                                L"sub2", L"host:10000:btn_a"};
    std::vector<std::wstring> got;
    for (const auto& e : host.log)
        if (e != L"host:9000:btn_a")
            got.push_back(e);
    EXPECT_EQ(got, expected);

    // A handler that clears bubbleUp keeps the event from the host.
    host.log.clear();
    btn->subscribeEvent(EVT_CMD, Subscriber([](EventArgs* e) {
                            // Clearing bubbleUp stops the command at the control: earlier
                            // subscribers still run, but the host gets no 10000 entry.
                            e->bubbleUp = FALSE;
                            return true;
                        }));
    driver->Click(host, L"btn_a");
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:10000:btn_a"), 0);

    // A muted control fires nothing at all.
    host.log.clear();
    // With events muted, even the control's own subscribers are not called.
    btn->EnableEvent(FALSE);
    driver->Click(host, L"btn_a");
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"sub1"), 0);
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:10000:btn_a"), 0);
}

TEST_F(KitTest, SubscribingTheSameHandlerTwiceKeepsOne) {
    struct Handler {
        int calls = 0;
        bool On(EventArgs*) {
            ++calls;
            return true;
        }
    } handler, other;
    SWindow wnd;
    EXPECT_TRUE(wnd.subscribeEvent(EVT_CMD, Subscriber(&Handler::On, &handler)));
    // A second subscription of the same method on the same object is refused and adds nothing, so
    // the handler runs once per event.
    EXPECT_FALSE(wnd.subscribeEvent(EVT_CMD, Subscriber(&Handler::On, &handler)));
    EXPECT_TRUE(wnd.subscribeEvent(EVT_CMD, Subscriber(&Handler::On, &other)));
    EventCmd evt(&wnd);
    wnd.FireEvent(evt);
    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(other.calls, 1);
    // handled counts the subscribers that returned true: handler and other, so 2.
    EXPECT_EQ(evt.handled, 2);
    // Unsubscribing matches on the same method and object pair that was subscribed.
    EXPECT_TRUE(wnd.unsubscribeEvent(EVT_CMD, Subscriber(&Handler::On, &handler)));
    EventCmd again(&wnd);
    wnd.FireEvent(again);
    EXPECT_EQ(handler.calls, 1);
}

TEST_F(KitTest, CommandsNeedANameOrAnIdAndAnEnabledWindow) {
    AddLayout(L"buttons", kButtons);
    RecordingHost host(L"LAYOUT:buttons");
    ASSERT_NE(host.Create(0), 0u);
    // An unnamed button without an id fires no command.
    driver->ClickAt(host, CPoint(80, 20));
    EXPECT_EQ(std::count_if(host.log.begin(), host.log.end(),
                            [](const std::wstring& e) { return e.rfind(L"host:10000", 0) == 0; }),
              0);
    // A disabled frame: the click falls through and nothing inside fires.
    host.FindChildByName(L"frame")->SetAttribute(L"enable", L"0");
    host.log.clear();
    // With the parent frame disabled, the click on btn_in gives no command; enabling it again
    // below restores the command.
    driver->Click(host, L"btn_in");
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:10000:btn_in"), 0);
    host.FindChildByName(L"frame")->SetAttribute(L"enable", L"1");
    driver->Click(host, L"btn_in");
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:10000:btn_in"), 1);
    // A shown panel over a button swallows the click; hidden, it lets it through.
    host.log.clear();
    // The later sibling update_detection covers btn_under, so the click goes to it and the button
    // never commands.
    driver->Click(host, L"btn_under");
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:10000:btn_under"), 0);
    host.FindChildByName(L"update_detection")->SetAttribute(L"show", L"0");
    driver->Click(host, L"btn_under");
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:10000:btn_under"), 1);
    // A disabled edit lets clicks through to the window beneath it.
    host.FindChildByName(L"edit_content")->EnableWindow(FALSE);
    host.log.clear();
    driver->Click(host, L"edit_content");
    // Clicking the disabled edit yields a command from its parent url_text, not from the edit.
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:10000:url_text"), 1);
    // Texts are transparent to the mouse.
    host.log.clear();
    // No log entry may name label: the text control neither commands nor is named as the sender of
    // any event.
    driver->Click(host, L"label");
    EXPECT_TRUE(std::none_of(host.log.begin(), host.log.end(), [](const std::wstring& e) {
        return e.find(L"label") != std::wstring::npos;
    }));
}

TEST_F(KitTest, ReleaseOutsideFiresNoCommandAndReleaseIsReportedOnce) {
    AddLayout(L"buttons", kButtons);
    RecordingHost host(L"LAYOUT:buttons");
    ASSERT_NE(host.Create(0), 0u);
    SWindow* btn = host.FindChildByName(L"btn_a");
    // Press sends button-down only, leaving the button pushed and holding the capture.
    ASSERT_TRUE(driver->Press(host, L"btn_a"));
    EXPECT_TRUE(btn->GetState() & WndState_PushDown);
    EXPECT_EQ(btn->GetCapture(), btn);
    // Dragged outside: still pushed, no longer hovered.
    driver->MoveMouse(host, CPoint(290, 190));
    EXPECT_TRUE(btn->GetState() & WndState_PushDown);
    EXPECT_FALSE(btn->GetState() & WndState_Hover);
    // The release is sent straight to the host at the outside point, so the captured button gets
    // it but fires no command.
    host.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(290, 190));
    EXPECT_FALSE(btn->GetState() & WndState_PushDown);
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:10000:btn_a"), 0);
    // The 8108 entry appears exactly once for the whole press and release.
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:8108:btn_a"), 1);
}

TEST_F(KitTest, HoverAndLeaveEvents) {
    AddLayout(L"buttons", kButtons);
    RecordingHost host(L"LAYOUT:buttons");
    ASSERT_NE(host.Create(0), 0u);
    driver->Hover(host, L"btn_a");
    driver->Hover(host, L"btn_a");
    driver->Hover(host, L"btn_ok");
    driver->Leave(host);
    const std::vector<std::wstring> expected = {L"host:9000:btn_a", L"host:9001:btn_a",
                                                L"host:9000:btn_ok", L"host:9001:btn_ok"};
    // The second Hover on btn_a adds nothing; moving to btn_ok logs btn_a's 9001 before btn_ok's
    // 9000, and Leave logs btn_ok's 9001.
    EXPECT_EQ(host.log, expected);
}

TEST_F(KitTest, RadiosOfOneParentFormAGroup) {
    AddLayout(L"radios", R"(<SOUI size="200,100"><root>
        <window name="radia_wnd" pos="0,0" size="200,50">
          <radio2 name="radio2_1" id="10000" pos="0,0" size="50,20"/>
          <radio2 name="radio2_2" id="10001" pos="60,0" size="50,20" checked="1"/>
        </window>
        <radio name="other" pos="0,60" size="50,20" checked="1"/>
        </root></SOUI>)");
    RecordingHost host(L"LAYOUT:radios");
    ASSERT_NE(host.Create(0), 0u);
    std::vector<std::pair<int, DWORD>> states;
    for (const wchar_t* name : {L"radio2_1", L"radio2_2"})
        host.FindChildByName(name)->subscribeEvent(
            EVT_STATECHANGED, Subscriber([&](EventArgs* e) {
                auto* evt = EventCast<EventSwndStateChanged>(e);
                if (evt->CheckState(WndState_Check))
                    states.emplace_back(e->idFrom, evt->dwNewState & WndState_Check);
                return false;
            }));
    driver->Click(host, L"radio2_1");
    EXPECT_TRUE(host.FindChildByName(L"radio2_1")->IsChecked());
    EXPECT_FALSE(host.FindChildByName(L"radio2_2")->IsChecked());
    EXPECT_TRUE(host.FindChildByName(L"other")->IsChecked());  // another parent
    // radio2_2 is unchecked before radio2_1 is checked, and "other" is untouched because only
    // radios sharing a parent form a group.
    const std::vector<std::pair<int, DWORD>> expected = {{10001, 0}, {10000, WndState_Check}};
    EXPECT_EQ(states, expected);
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:10000:radio2_1"), 1);
    // Checking by code unchecks the others too; a click on a checked radio still commands.
    host.FindChildByName(L"radio2_2")->SetCheck(TRUE);
    EXPECT_FALSE(host.FindChildByName(L"radio2_1")->IsChecked());
    driver->Click(host, L"radio2_2");
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:10000:radio2_2"), 1);
}

TEST_F(KitTest, AcceleratorsAndEnterInDialogs) {
    AddLayout(L"keys", R"(<SOUI size="300,200"><root>
        <tabctrl name="tab" tabHeight="0">
          <page><imgbtn name="btn_login" pos="0,0" size="30,20" accel="enter"/></page>
          <page><imgbtn name="btn_register" pos="0,0" size="30,20" accel="enter"/></page>
        </tabctrl>
        <imgbtn name="name_main_change_IP_btn" pos="100,100" size="30,20" accel=""/>
        <imgbtn name="btn_ok" id="1" pos="200,100" size="30,20"/>
        </root></SOUI>)");
    RecordingHost host(L"LAYOUT:keys");
    ASSERT_NE(host.Create(0), 0u);
    host.ShowWindow(SW_SHOW);
    // Enter reaches only btn_login, on the shown page 0; btn_register on the hidden page 1 is not
    // triggered.
    driver->Key(host, L"enter");
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:10000:btn_login"), 1);
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:10000:btn_register"), 0);
    host.FindChildByName2<STabCtrl>(L"tab")->SetCurSel(1);
    driver->Key(host, L"enter");
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:10000:btn_register"), 1);
    // Ctrl+N acts only while the accelerator is set.
    driver->Key(host, L"ctrl+n");
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:10000:name_main_change_IP_btn"),
              0);
    host.FindChildByName(L"name_main_change_IP_btn")->SetAttribute(L"accel", L"ctrl+n");
    driver->Key(host, L"ctrl+n");
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:10000:name_main_change_IP_btn"),
              1);
    // With no accelerator, Enter clicks the child with id 1; it never ends the dialog itself.
    host.FindChildByName(L"btn_register")->SetAttribute(L"accel", L"");
    // The test host swallows commands here, so the base dialog never receives this one.
    host.handleCommands = true;
    driver->Key(host, L"enter");
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), L"host:10000:btn_ok"), 1);
}

}  // namespace

namespace {

using namespace SOUI;
using kit_test::KitTest;

// A message map that handles a message but lets it go on to the kit.
class PassOnHost : public SHostWnd {
public:
    // The layout key is fixed; the test adds LAYOUT:pass before Create.
    PassOnHost() : SHostWnd(L"LAYOUT:pass") {}
    std::vector<std::wstring> log;
    BOOL ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT& result) override {
        switch (msg) {
            case WM_CREATE:
                // The map sees WM_CREATE before the layout's controls exist, so the expected entry
                // is "create:empty".
                log.push_back(FindChildByName(L"btn") ? L"create:built" : L"create:empty");
                return FALSE;
            case WM_INITDIALOG:
                log.push_back(FindChildByName(L"btn") ? L"init:controls" : L"init:none");
                // Returning TRUE with result 0 marks WM_INITDIALOG as fully handled by the map.
                result = 0;
                return TRUE;
            case WM_LBUTTONDOWN:
                log.push_back(L"map:down");
                // Returning TRUE after SetMsgHandled(FALSE) lets the kit process the click as
                // well, which is why "cmd:btn" follows "map:down".
                SetMsgHandled(FALSE);  // handled here, and by the kit too
                return TRUE;
            case WM_SYSCOMMAND:
                log.push_back(L"map:syscommand");
                return TRUE;  // consumed: the kit does not minimise
            default:
                return FALSE;
        }
    }
    // Commands are recorded by sender name; returning FALSE leaves nothing marked as handled.
    BOOL _HandleEvent(EventArgs* evt) override {
        if (evt->GetID() == EVT_CMD)
            log.push_back(L"cmd:" + std::wstring(evt->nameFrom.str()));
        return FALSE;
    }
};

TEST_F(KitTest, MessageMapRunsFirstAndMayPassMessagesOn) {
    AddLayout(
        L"pass",
        R"(<SOUI size="100,100"><root><imgbtn name="btn" pos="0,0" size="20,20"/></root></SOUI>)");
    PassOnHost host;
    ASSERT_NE(host.Create(0), 0u);
    // Sent by hand after Create; by then the layout's controls exist, giving "init:controls".
    host.SendMessage(WM_INITDIALOG);
    driver->Click(host, L"btn");
    host.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    // The map consumed SC_MINIMIZE, so the window is not minimised.
    EXPECT_FALSE(host.IsIconic());
    const std::vector<std::wstring> expected = {L"create:empty", L"init:controls", L"map:down",
                                                L"cmd:btn", L"map:syscommand"};
    EXPECT_EQ(host.log, expected);
}

}  // namespace
