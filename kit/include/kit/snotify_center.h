// The notify centre: carries events from any thread to the UI thread.
//
// Built on the UI thread after the application (one at a time). Its event set
// says which event ids are delivered. FireEventAsync takes a reference to the
// event and posts message 2024 (WM_USER + 1000) to the centre's hidden
// receiver; on the UI thread the centre checks the id against the event set at
// delivery (an id that is not, or no longer, there is dropped), runs the
// subscribers of the id, then the registered event maps in order until one
// handles it, and drops its reference.
//
// The thread-safe operations are static, so a worker that outlives the centre
// may still call them: without a centre they do nothing.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "kit/sevent_set.h"

namespace SOUI {

namespace detail {
class MsgCore;
}

constexpr UINT UM_NOTIFYEVENT = WM_USER + 1000;

class SNotifyCenter {
public:
    SNotifyCenter();
    ~SNotifyCenter();
    SNotifyCenter(const SNotifyCenter&) = delete;
    SNotifyCenter& operator=(const SNotifyCenter&) = delete;

    static SNotifyCenter* getSingletonPtr();

    // --- any thread ---
    static void FireEventAsync(EventArgs* evt);
    // Adding an id that is present does nothing.
    static void addEvent(int id, LPCWSTR name);
    static void removeEvent(int id);
    static bool isEventAdded(int id);

    // --- UI thread ---
    static bool subscribeEvent(int id, const Subscriber& subscriber);
    static bool unsubscribeEvent(int id, const Subscriber& subscriber);
    static bool RegisterEventMap(const Subscriber& eventMap);
    static bool UnregisterEventMap(const Subscriber& eventMap);
    // Delivers an event at once (UI thread), with the same rules.
    static void FireEventSync(EventArgs* evt);

    HWND GetReceiver() const { return m_hReceiver; }

private:
    class Receiver;
    void Deliver(EventArgs* evt);
    LRESULT OnNotifyMessage(LPARAM lp);

    std::shared_ptr<detail::MsgCore> m_core;
    HWND m_hReceiver = 0;
    std::unique_ptr<Receiver> m_receiver;
    // Guarded by the centre's static lock:
    std::map<int, SStringW> m_events;
    std::multimap<EventArgs*, SAutoRefPtr<EventArgs>> m_pending;
    SEventSet m_subscribers;
    std::vector<Subscriber> m_eventMaps;
};

// Registers the window's event map (its _HandleEvent) with the notify centre
// for the life of the object.
template <class T>
class TAutoEventMapReg {
public:
    TAutoEventMapReg() {
        SNotifyCenter::RegisterEventMap(Subscriber(&TAutoEventMapReg::OnEvent, this));
    }
    ~TAutoEventMapReg() {
        SNotifyCenter::UnregisterEventMap(Subscriber(&TAutoEventMapReg::OnEvent, this));
    }
    TAutoEventMapReg(const TAutoEventMapReg&) = delete;
    TAutoEventMapReg& operator=(const TAutoEventMapReg&) = delete;

private:
    bool OnEvent(EventArgs* evt) { return static_cast<T*>(this)->_HandleEvent(evt) != FALSE; }
};

}  // namespace SOUI
