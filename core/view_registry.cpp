/*
 * Keeps the windows' views in one slot per window and two lists, and tracks each call into a view
 * so that removing it can wait for calls still running. Pin and PinView add an InUse entry with
 * its own event under the lock and hand it to a Pinned holder, whose destruction or
 * move-assignment calls Release to erase the entry and set the event. Unregister and UnregisterAll
 * first take the view out of the slots and lists, so no later pin finds it, then WaitForCalls
 * waits on the events of entries other threads hold for those views.
 */
#include "core/view_registry.h"

#include <algorithm>

#include "core/ui_hooks.h"

namespace {

// Erases every copy of the view, not only the first.
void Remove(std::vector<IView*>& list, const IView* view) {
    list.erase(std::remove(list.begin(), list.end(), view), list.end());
}

}  // namespace

// Releases this holder's own pin first; the source loses its owner and view, so its destructor
// releases nothing.
CViewRegistry::Pinned& CViewRegistry::Pinned::operator=(Pinned&& other) noexcept {
    if (this != &other) {
        if (m_owner)
            m_owner->Release(m_entry);
        m_owner = std::exchange(other.m_owner, nullptr);
        m_entry = other.m_entry;
        m_view = std::exchange(other.m_view, nullptr);
    }
    return *this;
}

CViewRegistry::Pinned::~Pinned() {
    if (m_owner)
        m_owner->Release(m_entry);
}

// A view replaced in its slot stays in both lists; only Unregister or UnregisterAll removes it
// there.
void CViewRegistry::Register(ViewSlot slot, IView* view) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_slots[static_cast<int>(slot)] = view;
    if (view && (slot == ViewSlot::kMain || slot == ViewSlot::kInfor)) {
        if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
            m_views.push_back(view);
        if (std::find(m_notifyViews.begin(), m_notifyViews.end(), view) == m_notifyViews.end())
            m_notifyViews.push_back(view);
    }
}

void CViewRegistry::Unregister(IView* view) {
    if (!view)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (IView*& slot : m_slots) {
            if (slot == view)
                slot = nullptr;
        }
        Remove(m_views, view);
        Remove(m_notifyViews, view);
    }
    // Waits after the lock is released, because each Release takes m_lock to erase its entry.
    WaitForCalls({view});
}

void CViewRegistry::UnregisterAll() {
    std::vector<IView*> all;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (IView*& slot : m_slots) {
            if (slot)
                all.push_back(slot);
            slot = nullptr;
        }
        all.insert(all.end(), m_views.begin(), m_views.end());
        m_views.clear();
        m_notifyViews.clear();
    }
    WaitForCalls(all);
}

IView* CViewRegistry::Get(ViewSlot slot) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_slots[static_cast<int>(slot)];
}

bool CViewRegistry::IsRegistered(const IView* view) const {
    if (!view)
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    return std::find(std::begin(m_slots), std::end(m_slots), view) != std::end(m_slots) ||
           std::find(m_views.begin(), m_views.end(), view) != m_views.end();
}

std::vector<IView*> CViewRegistry::Views() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_views;
}

std::vector<IView*> CViewRegistry::NotifyViews() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_notifyViews;
}

CViewRegistry::Pinned CViewRegistry::Pin(ViewSlot slot) {
    std::lock_guard<std::mutex> guard(m_lock);
    return PinLocked(m_slots[static_cast<int>(slot)]);
}

CViewRegistry::Pinned CViewRegistry::PinView(IView* view) {
    std::lock_guard<std::mutex> guard(m_lock);
    const bool known =
        view && (std::find(std::begin(m_slots), std::end(m_slots), view) != std::end(m_slots) ||
                 std::find(m_views.begin(), m_views.end(), view) != m_views.end());
    return PinLocked(known ? view : nullptr);
}

// A std::list iterator stays valid while other entries are added or erased, so Pinned can hold it
// until Release.
CViewRegistry::Pinned CViewRegistry::PinLocked(IView* view) {
    if (!view)
        return Pinned();
    const auto entry = m_inUse.insert(m_inUse.end(), InUse{view, std::this_thread::get_id(),
                                                           plat::EventHandle::Create(true, false)});
    return Pinned(this, entry, view);
}

void CViewRegistry::Release(InUseList::iterator entry) {
    plat::EventHandle done;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        done = entry->done;
        m_inUse.erase(entry);
    }
    // The event is copied out before the entry is erased and set outside the lock, so a waiter
    // wakes only after the entry is gone.
    done.Set();
}

void CViewRegistry::WaitForCalls(const std::vector<IView*>& views) {
    // Calls made by this thread are further up its own stack: they end after this returns.
    std::vector<plat::EventHandle> pending;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto self = std::this_thread::get_id();
        for (const InUse& use : m_inUse) {
            if (use.thread != self &&
                std::find(views.begin(), views.end(), use.view) != views.end()) {
                pending.push_back(use.done);
            }
        }
    }
    for (const plat::EventHandle& done : pending)
        CoreWait(done, plat::kInfinite);
}
