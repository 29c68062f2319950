/*
 * Provides a process-wide notification centre. The most recently constructed SNotifyCenter becomes
 * the global one, and the static methods reach it under a single global mutex. Events must first
 * be added by id. FireEventSync delivers at once, whereas FireEventAsync keeps a reference in
 * `m_pending`, keyed by the event pointer, and posts that pointer to a receiver registered with
 * the thread's message core. OnNotifyMessage redeems a posted pointer only while it is still
 * pending. Delivery goes first to the plain subscribers, then to the registered event maps until
 * one of them handles the event.
 */
#include "kit/snotify_center.h"

#include <algorithm>
#include <mutex>

#include "kit/sapplication.h"
#include "loop/msg_core.h"

namespace SOUI {

namespace {
std::mutex g_centreMutex;
SNotifyCenter* g_centre = nullptr;
}  // namespace

class SNotifyCenter::Receiver : public detail::IMessageTarget {
public:
    explicit Receiver(SNotifyCenter& centre) : m_centre(centre) {}
    LRESULT HandleMessage(UINT msg, WPARAM, LPARAM lp) override {
        return msg == UM_NOTIFYEVENT ? m_centre.OnNotifyMessage(lp) : 0;
    }

private:
    SNotifyCenter& m_centre;
};

// When the constructing thread has no message core, no receiver is registered and FireEventAsync
// does nothing for this centre.
SNotifyCenter::SNotifyCenter() : m_core(detail::CurrentMsgCore()) {
    m_receiver = std::make_unique<Receiver>(*this);
    if (m_core)
        m_hReceiver = m_core->Register(m_receiver.get());
    std::lock_guard<std::mutex> lock(g_centreMutex);
    // A new centre replaces the global pointer even if an older one still exists.
    g_centre = this;
}

SNotifyCenter::~SNotifyCenter() {
    // The pending events are swapped out under the lock and released only when `pending` leaves
    // scope, so their destruction runs without g_centreMutex held.
    std::multimap<EventArgs*, SAutoRefPtr<EventArgs>> pending;
    {
        std::lock_guard<std::mutex> lock(g_centreMutex);
        if (g_centre == this)
            g_centre = nullptr;
        pending.swap(m_pending);
    }
    if (m_core && m_hReceiver)
        m_core->Unregister(m_hReceiver);
    // Undelivered events are released here; their posted messages now find no
    // receiver and are dropped.
}

SNotifyCenter* SNotifyCenter::getSingletonPtr() {
    std::lock_guard<std::mutex> lock(g_centreMutex);
    return g_centre;
}

void SNotifyCenter::FireEventAsync(EventArgs* evt) {
    if (!evt)
        return;
    std::lock_guard<std::mutex> lock(g_centreMutex);
    SNotifyCenter* centre = g_centre;
    if (!centre || !centre->m_core)
        return;
    // A multimap, so the same event posted twice holds two references and each message redeems one
    // of them.
    auto it = centre->m_pending.emplace(evt, SAutoRefPtr<EventArgs>(evt));
    // If the post fails, the reference just taken is dropped again, so no entry waits for a
    // message that will never come.
    if (!centre->m_core->Post(centre->m_hReceiver, UM_NOTIFYEVENT, 0,
                              reinterpret_cast<LPARAM>(evt)))
        centre->m_pending.erase(it);
}

void SNotifyCenter::addEvent(int id, LPCWSTR name) {
    std::lock_guard<std::mutex> lock(g_centreMutex);
    // Adding an id that is already present keeps the first name.
    if (g_centre && !g_centre->m_events.count(id))
        g_centre->m_events[id] = SStringW(name);
}

void SNotifyCenter::removeEvent(int id) {
    std::lock_guard<std::mutex> lock(g_centreMutex);
    if (g_centre)
        g_centre->m_events.erase(id);
}

bool SNotifyCenter::isEventAdded(int id) {
    std::lock_guard<std::mutex> lock(g_centreMutex);
    return g_centre && g_centre->m_events.count(id) > 0;
}

bool SNotifyCenter::subscribeEvent(int id, const Subscriber& subscriber) {
    SNotifyCenter* centre = getSingletonPtr();
    return centre && centre->m_subscribers.subscribeEvent(id, subscriber);
}

bool SNotifyCenter::unsubscribeEvent(int id, const Subscriber& subscriber) {
    SNotifyCenter* centre = getSingletonPtr();
    return centre && centre->m_subscribers.unsubscribeEvent(id, subscriber);
}

bool SNotifyCenter::RegisterEventMap(const Subscriber& eventMap) {
    SNotifyCenter* centre = getSingletonPtr();
    if (!centre)
        return false;
    auto& maps = centre->m_eventMaps;
    if (std::find(maps.begin(), maps.end(), eventMap) != maps.end())
        return false;
    maps.push_back(eventMap);
    return true;
}

bool SNotifyCenter::UnregisterEventMap(const Subscriber& eventMap) {
    SNotifyCenter* centre = getSingletonPtr();
    if (!centre)
        return false;
    auto& maps = centre->m_eventMaps;
    auto it = std::find(maps.begin(), maps.end(), eventMap);
    if (it == maps.end())
        return false;
    maps.erase(it);
    return true;
}

void SNotifyCenter::FireEventSync(EventArgs* evt) {
    SNotifyCenter* centre = getSingletonPtr();
    // isEventAdded takes g_centreMutex itself, which works here only because getSingletonPtr has
    // already released it.
    if (!centre || !evt || !isEventAdded(evt->GetID()))
        return;
    centre->Deliver(evt);
}

LRESULT SNotifyCenter::OnNotifyMessage(LPARAM lp) {
    auto* key = reinterpret_cast<EventArgs*>(lp);
    SAutoRefPtr<EventArgs> evt;
    bool wanted = false;
    {
        std::lock_guard<std::mutex> lock(g_centreMutex);
        auto it = m_pending.find(key);
        if (it == m_pending.end())
            return 0;
        evt = std::move(it->second);
        m_pending.erase(it);
        // Checked at delivery time: an event whose id was removed after posting is dropped, and
        // its reference is released when `evt` leaves scope.
        wanted = m_events.count(evt->GetID()) > 0;
    }
    if (wanted)
        Deliver(evt.get());
    return 0;
}

void SNotifyCenter::Deliver(EventArgs* evt) {
    m_subscribers.FireEvent(*evt);
    // Copied so that maps registered or unregistered by a handler do not disturb the walk.
    const std::vector<Subscriber> maps = m_eventMaps;
    for (const Subscriber& map : maps) {
        // A window destroyed by an earlier handler has left the list.
        if (std::find(m_eventMaps.begin(), m_eventMaps.end(), map) == m_eventMaps.end())
            continue;
        // Unlike the subscribers, the first event map that handles the event ends delivery and
        // adds exactly one to `handled`.
        if (map(evt)) {
            ++evt->handled;
            break;
        }
    }
}

}  // namespace SOUI
