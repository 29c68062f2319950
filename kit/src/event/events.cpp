/*
 * Implements event arguments and per-object lists of event subscribers. Subscribers compare equal
 * by a unique number from a process-wide atomic counter, or by object, type and key when neither
 * has such a number. subscribeEvent uses that comparison to reject duplicates. FireEvent walks a
 * copy of the list for the event's id and counts in `evt.handled` each subscriber that returns
 * true.
 */
#include <algorithm>
#include <atomic>

#include "kit/sevent_set.h"

namespace SOUI {

EventArgs::EventArgs(SObject* pSender, int id, LPCWSTR name) : m_id(id), m_name(name) {
    SetSender(pSender);
}

void EventArgs::SetSender(SObject* pSender) {
    sender = pSender;
    idFrom = pSender ? pSender->GetID() : 0;
    nameFrom = pSender ? SStringW(pSender->GetName()) : SStringW();
}

namespace {
// Starts at 1 so that 0 stays free to mean "no unique number" in operator==.
std::atomic<unsigned long long> g_nextUnique{1};
}

unsigned long long Subscriber::NextUnique() {
    return g_nextUnique++;
}

bool Subscriber::operator==(const Subscriber& o) const {
    if (m_unique != 0 || o.m_unique != 0)
        return m_unique == o.m_unique;
    // Both types must be present and compare equal; a null type on either side makes the
    // subscribers unequal.
    return m_obj == o.m_obj && m_type && o.m_type && *m_type == *o.m_type && m_key == o.m_key;
}

bool SEventSet::subscribeEvent(int id, const Subscriber& subscriber) {
    auto& list = m_subscribers[id];
    for (const auto& s : list)
        if (s == subscriber)
            return false;
    list.push_back(subscriber);
    return true;
}

bool SEventSet::unsubscribeEvent(int id, const Subscriber& subscriber) {
    auto it = m_subscribers.find(id);
    if (it == m_subscribers.end())
        return false;
    auto& list = it->second;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == subscriber) {
            list.erase(list.begin() + static_cast<long>(i));
            return true;
        }
    return false;
}

bool SEventSet::isEventSubscribed(int id) const {
    const auto it = m_subscribers.find(id);
    return it != m_subscribers.end() && !it->second.empty();
}

// A muted set fires nothing, not even to subscribers of other ids.
void SEventSet::FireEvent(EventArgs& evt) {
    if (m_mute)
        return;
    const auto it = m_subscribers.find(evt.GetID());
    if (it == m_subscribers.end())
        return;
    // A handler may subscribe or unsubscribe while the event runs.
    const std::vector<Subscriber> list = it->second;
    for (const auto& s : list) {
        // Each copied subscriber runs only if it is still in the live list, so one removed by an
        // earlier handler is skipped, and one added during the event first runs on the next fire.
        const auto& live = m_subscribers[evt.GetID()];
        if (std::find(live.begin(), live.end(), s) == live.end())
            continue;  // unsubscribed by an earlier handler
        // Every subscriber returning true adds one; the loop does not stop at the first.
        if (s(&evt))
            ++evt.handled;
    }
}

}  // namespace SOUI
