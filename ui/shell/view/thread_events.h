// The program's own notify-centre events: a worker fires one to reach a window on the UI
// thread without waiting (FireThreadEvent); the window's event map takes it when its id is the
// expected one and its sender reports VIEW_WINDOW_ID (IsViewWindowEvent). Before the worker
// starts, the window adds the id with the class's name to the centre's event set
// (AddThreadEvent); an id removed from the set drops later events undelivered.
#pragma once

#include "kit/sevents.h"
#include "kit/snotify_center.h"
#include "ui/shell/view/view_messages.h"

enum : int {
    EVT_THREAD = 10030000,
    EVT_THREAD_URL = 10030001,
    EVT_THREAD_CODE = 10030003,
    EVT_THREAD_CODE_MEMBER = 10030004,
    EVT_THREAD_CODE_MEMBER_CHANGE = 10030005,
    EVT_THREAD_PAY = 10030010,
    EVT_THREAD_URL_PAY = 10030011,
    EVT_THREAD_CODE_MEMBER_PAY = 10030014,
    EVT_THREAD_CODE_MEMBER_CHANGE_PAY = 10030015,
};

// An event class of the program's own: its id, its name and a constructor from the sender.
#define THREAD_EVENT_CLASS(theClass, id, eventName) \
public:                                             \
    static constexpr int EventID = id;              \
    static const wchar_t* GetClassName() {          \
        return eventName;                           \
    }                                               \
    explicit theClass(SOUI::SObject* pSender) : SOUI::TplEventArgs<theClass>(pSender) {}

// The information window's SMS-code countdown tick.
class EventThreadCode : public SOUI::TplEventArgs<EventThreadCode> {
    THREAD_EVENT_CLASS(EventThreadCode, EVT_THREAD_CODE, L"on_event_thread_code")
};

// The member centre's events.
class EventThread : public SOUI::TplEventArgs<EventThread> {
    THREAD_EVENT_CLASS(EventThread, EVT_THREAD, L"on_event_thread")
};
class EventThreadUrl : public SOUI::TplEventArgs<EventThreadUrl> {
    THREAD_EVENT_CLASS(EventThreadUrl, EVT_THREAD_URL, L"on_event_thread_url")
};
class EventThreadCodeMember : public SOUI::TplEventArgs<EventThreadCodeMember> {
    THREAD_EVENT_CLASS(EventThreadCodeMember, EVT_THREAD_CODE_MEMBER,
                       L"on_event_thread_code_member")
};
class EventThreadCodeMemberChange : public SOUI::TplEventArgs<EventThreadCodeMemberChange> {
    THREAD_EVENT_CLASS(EventThreadCodeMemberChange, EVT_THREAD_CODE_MEMBER_CHANGE,
                       L"on_event_thread_code_member_Change")
};

// The modal member centre's twins.
class EventThread_pay : public SOUI::TplEventArgs<EventThread_pay> {
    THREAD_EVENT_CLASS(EventThread_pay, EVT_THREAD_PAY, L"on_event_thread_pay")
};
class EventThreadUrl_pay : public SOUI::TplEventArgs<EventThreadUrl_pay> {
    THREAD_EVENT_CLASS(EventThreadUrl_pay, EVT_THREAD_URL_PAY, L"on_event_thread_url_pay")
};
class EventThreadCodeMember_pay : public SOUI::TplEventArgs<EventThreadCodeMember_pay> {
    THREAD_EVENT_CLASS(EventThreadCodeMember_pay, EVT_THREAD_CODE_MEMBER_PAY,
                       L"on_event_thread_code_member_pay")
};
class EventThreadCodeMemberChange_pay : public SOUI::TplEventArgs<EventThreadCodeMemberChange_pay> {
    THREAD_EVENT_CLASS(EventThreadCodeMemberChange_pay, EVT_THREAD_CODE_MEMBER_CHANGE_PAY,
                       L"on_event_thread_code_member_Change_pay")
};

// Adds the event's id and name to the notify centre's event set (any thread).
template <class T>
void AddThreadEvent() {
    SOUI::SNotifyCenter::addEvent(T::EventID, T::GetClassName());
}

// Removes the event's id from the set: later events of it are dropped (any thread).
template <class T>
void RemoveThreadEvent() {
    SOUI::SNotifyCenter::removeEvent(T::EventID);
}

// A worker's event: made with the window as sender, handed to the notify centre, which posts
// it to the UI thread, and the worker's own reference dropped; returns at once.
template <class T>
void FireThreadEvent(SOUI::SObject* sender) {
    T* evt = new T(sender);
    SOUI::SNotifyCenter::FireEventAsync(evt);
    evt->Release();
}

// The event as T when it is T's and its sender reported VIEW_WINDOW_ID; else null.
template <class T>
T* IsViewWindowEvent(SOUI::EventArgs* evt) {
    T* typed = SOUI::EventCast<T>(evt);
    return typed && typed->idFrom == VIEW_WINDOW_ID ? typed : nullptr;
}
