#include "platform/transfer_stop.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace plat {

struct TransferStopHook::Entry {
    std::function<void()> wake;
    bool woken = false;
};

namespace {

struct Registry {
    std::mutex lock;
    std::condition_variable woke;  // a wake function returned
    int stops = 0;
    std::atomic<bool> stopped{false};
    std::vector<TransferStopHook::Entry*> hooks;
    TransferStopHook::Entry* waking = nullptr;  // whose function runs now
};

// Never destroyed: a transfer on a thread left to finish may still end after main returns.
Registry& Transfers() {
    static Registry* const registry = new Registry;
    return *registry;
}

// Runs the function of every hook not woken yet, one at a time and outside the lock.
void WakeAll(Registry& r, std::unique_lock<std::mutex>& held) {
    for (;;) {
        const auto next = std::find_if(r.hooks.begin(), r.hooks.end(),
                                       [](const TransferStopHook::Entry* e) { return !e->woken; });
        if (next == r.hooks.end())
            return;
        TransferStopHook::Entry* entry = *next;
        entry->woken = true;
        r.waking = entry;
        held.unlock();
        entry->wake();
        held.lock();
        r.waking = nullptr;
        r.woke.notify_all();
    }
}

}  // namespace

TransferStop::TransferStop() {
    Registry& r = Transfers();
    std::unique_lock<std::mutex> held(r.lock);
    if (++r.stops == 1)
        r.stopped = true;
    WakeAll(r, held);
}

TransferStop::~TransferStop() {
    Registry& r = Transfers();
    std::lock_guard<std::mutex> held(r.lock);
    if (--r.stops == 0)
        r.stopped = false;
}

bool TransfersStopped() {
    return Transfers().stopped.load();
}

TransferStopHook::TransferStopHook(std::function<void()> wake)
    : m_entry(std::make_unique<Entry>()) {
    m_entry->wake = std::move(wake);
    Registry& r = Transfers();
    {
        std::lock_guard<std::mutex> held(r.lock);
        r.hooks.push_back(m_entry.get());
        if (r.stops == 0)
            return;
        m_entry->woken = true;
    }
    m_entry->wake();
}

TransferStopHook::~TransferStopHook() {
    Registry& r = Transfers();
    std::unique_lock<std::mutex> held(r.lock);
    r.woke.wait(held, [&] { return r.waking != m_entry.get(); });
    r.hooks.erase(std::remove(r.hooks.begin(), r.hooks.end(), m_entry.get()), r.hooks.end());
}

}  // namespace plat
