// Kit events: ids, the event record and the kit's event classes.
//
// An event carries its id and name, the sender's id and name (copied when the
// event is built, so delivery never needs the sender window), the sender
// itself for synchronous events, a bubble-up flag and a handled count. Events
// are reference counted: a worker creates one with new, hands it to the notify
// centre (which takes a reference) and drops its own with Release().
//
// A program's own event class:
//   class EventThreadCode : public SOUI::TplEventArgs<EventThreadCode> {
//   public:
//       static constexpr int EventID = EVT_THREAD_CODE;
//       static const wchar_t* GetClassName() { return L"on_event_thread_code"; }
//       using TplEventArgs::TplEventArgs;
//   };
#pragma once

#include "kit/rect.h"
#include "kit/sobject.h"
#include "kit/sref.h"

namespace SOUI {

enum : int {
    EVT_KILLFOCUS = 8101,
    EVT_STATECHANGED = 8106,
    EVT_LBUTTONDOWN = 8107,
    EVT_LBUTTONUP = 8108,
    EVT_MOUSE_HOVER = 9000,
    EVT_MOUSE_LEAVE = 9001,
    EVT_CMD = 10000,
    EVT_ITEMPANEL_CLICK = 10007,
    EVT_TAB_SELCHANGED = 11001,
    EVT_TAB_ITEMHOVER = 11002,
    EVT_TAB_ITEMLEAVE = 11003,
    EVT_OFPANEL = 15000,
    EVT_RE_NOTIFY = 16000,
    EVT_EXTERNAL_BEGIN = 10000000,
};

// Notification code of EventRENotify when the text changed (EN_CHANGE).
constexpr int EN_CHANGE = 0x0300;

class EventArgs : public TObjRefImpl<IObjRef> {
public:
    // Copies the sender's id and name.
    EventArgs(SObject* pSender, int id, LPCWSTR name);
    ~EventArgs() override = default;

    int GetID() const { return m_id; }
    LPCWSTR GetName() const { return m_name.c_str(); }
    // Re-targets the event to a new sender (its id and name are copied again).
    void SetSender(SObject* pSender);

    int idFrom = 0;
    SStringW nameFrom;
    SObject* sender = nullptr;  // valid during synchronous delivery only
    BOOL bubbleUp = TRUE;
    int handled = 0;

private:
    int m_id;
    SStringW m_name;
};

template <class T>
class TplEventArgs : public EventArgs {
public:
    explicit TplEventArgs(SObject* pSender) : EventArgs(pSender, T::EventID, T::GetClassName()) {}
};

// The event as T when its id is T's.
template <class T>
T* EventCast(EventArgs* evt) {
    return evt && evt->GetID() == T::EventID ? static_cast<T*>(evt) : nullptr;
}

#define SOUI_KIT_EVENT(theClass, id, eventName) \
public:                                         \
    static constexpr int EventID = id;          \
    static const wchar_t* GetClassName() {      \
        return eventName;                       \
    }                                           \
    explicit theClass(SObject* pSender) : TplEventArgs<theClass>(pSender) {}

class EventKillFocus : public TplEventArgs<EventKillFocus> {
    SOUI_KIT_EVENT(EventKillFocus, EVT_KILLFOCUS, L"on_kill_focus")
};

class EventSwndStateChanged : public TplEventArgs<EventSwndStateChanged> {
    SOUI_KIT_EVENT(EventSwndStateChanged, EVT_STATECHANGED, L"on_state_changed")
public:
    DWORD dwOldState = 0;
    DWORD dwNewState = 0;
    // True when the bits of mask differ between the old and the new state.
    bool CheckState(DWORD mask) const { return ((dwOldState ^ dwNewState) & mask) != 0; }
};

class EventLButtonDown : public TplEventArgs<EventLButtonDown> {
    SOUI_KIT_EVENT(EventLButtonDown, EVT_LBUTTONDOWN, L"on_mouse_lbutton_down")
public:
    CPoint pt;
};

class EventLButtonUp : public TplEventArgs<EventLButtonUp> {
    SOUI_KIT_EVENT(EventLButtonUp, EVT_LBUTTONUP, L"on_mouse_lbutton_up")
public:
    CPoint pt;
};

class EventSwndMouseHover : public TplEventArgs<EventSwndMouseHover> {
    SOUI_KIT_EVENT(EventSwndMouseHover, EVT_MOUSE_HOVER, L"on_mouse_hover")
};

class EventSwndMouseLeave : public TplEventArgs<EventSwndMouseLeave> {
    SOUI_KIT_EVENT(EventSwndMouseLeave, EVT_MOUSE_LEAVE, L"on_mouse_leave")
};

class EventCmd : public TplEventArgs<EventCmd> {
    SOUI_KIT_EVENT(EventCmd, EVT_CMD, L"on_command")
};

class EventItemPanelClick : public TplEventArgs<EventItemPanelClick> {
    SOUI_KIT_EVENT(EventItemPanelClick, EVT_ITEMPANEL_CLICK, L"on_itempanel_click")
public:
    CPoint pt;  // host client coordinates
};

class EventTabSelChanged : public TplEventArgs<EventTabSelChanged> {
    SOUI_KIT_EVENT(EventTabSelChanged, EVT_TAB_SELCHANGED, L"on_tab_sel_changed")
public:
    int uOldSel = -1;
    int uNewSel = -1;
};

class EventTabItemHover : public TplEventArgs<EventTabItemHover> {
    SOUI_KIT_EVENT(EventTabItemHover, EVT_TAB_ITEMHOVER, L"on_tab_item_hover")
public:
    int iHover = -1;
};

class EventTabItemLeave : public TplEventArgs<EventTabItemLeave> {
    SOUI_KIT_EVENT(EventTabItemLeave, EVT_TAB_ITEMLEAVE, L"on_tab_item_leave")
public:
    int iLeave = -1;
};

class EventRENotify : public TplEventArgs<EventRENotify> {
    SOUI_KIT_EVENT(EventRENotify, EVT_RE_NOTIFY, L"on_re_notify")
public:
    int iNotify = 0;
};

class SItemPanel;

// An event of a control inside a list row, as the host's event map receives it.
class EventOfPanel : public TplEventArgs<EventOfPanel> {
    SOUI_KIT_EVENT(EventOfPanel, EVT_OFPANEL, L"on_of_panel")
public:
    SItemPanel* pPanel = nullptr;
    EventArgs* pOrgEvt = nullptr;
};

}  // namespace SOUI
