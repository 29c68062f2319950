// Subscribers and the per-object event set.
//
// A subscriber made from an object and its member function compares equal to
// another made from the same pair, so subscribing it again changes nothing.
// Handlers run in subscription order; a handler that returns true counts as
// handling the event but does not stop the others.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "kit/sevents.h"

namespace SOUI {

class Subscriber {
public:
    template <class C, class R>
    Subscriber(R (C::*fn)(EventArgs*), C* obj)
        : m_fn([fn, obj](EventArgs* e) { return static_cast<bool>((obj->*fn)(e)); }),
          m_obj(obj),
          m_type(&typeid(fn)) {
        static_assert(sizeof(fn) <= sizeof(m_key), "member pointer too large");
        std::memcpy(m_key.data(), &fn, sizeof(fn));
    }
    explicit Subscriber(bool (*fn)(EventArgs*))
        : m_fn(fn), m_obj(reinterpret_cast<const void*>(fn)), m_type(&typeid(fn)) {}
    // Any other callable has no identity: it never equals another subscriber.
    template <class F, std::enable_if_t<std::is_invocable_r_v<bool, F&, EventArgs*> &&
                                            !std::is_convertible_v<F, bool (*)(EventArgs*)>,
                                        int> = 0>
    explicit Subscriber(F fn) : m_fn(std::move(fn)), m_unique(NextUnique()) {}

    bool operator()(EventArgs* evt) const { return m_fn(evt); }
    bool operator==(const Subscriber& o) const;
    bool operator!=(const Subscriber& o) const { return !(*this == o); }

private:
    static unsigned long long NextUnique();

    std::function<bool(EventArgs*)> m_fn;
    const void* m_obj = nullptr;
    const std::type_info* m_type = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> m_key{};
    unsigned long long m_unique = 0;
};

class SEventSet {
public:
    // False when the same subscriber is already there.
    bool subscribeEvent(int id, const Subscriber& subscriber);
    bool unsubscribeEvent(int id, const Subscriber& subscriber);
    bool isEventSubscribed(int id) const;
    // Runs the subscribers of the event's id; each one returning true adds to
    // evt.handled. A muted set runs nothing.
    void FireEvent(EventArgs& evt);

    void SetMute(bool mute) { m_mute = mute; }
    bool IsMuted() const { return m_mute; }

private:
    std::map<int, std::vector<Subscriber>> m_subscribers;
    bool m_mute = false;
};

}  // namespace SOUI
