// The windows' views as the controller keeps them: one slot per window and the lists of the
// main and the information window's views, in the order they registered.
//
// A window registers its view when it initialises and unregisters it when it is destroyed.
// Every call into a view goes through Call or Broadcast: a view that is not (or no longer)
// registered is not called, so the call does nothing and gives 0. A call marks its view as
// in use for its length; Unregister returns only once no call into that view runs on another
// thread, so the window object may go right after it. A window unregisters after its handle is
// gone (a call then waiting for the UI thread returns at once); the wait goes through
// CoreWait, which keeps the UI thread serving sent calls.
#pragma once

#include <list>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/thread.h"
#include "service/i_view.h"

enum class ViewSlot : int {
    kMain = 0,    // main window: also in both lists
    kLogin = 1,   // login dialog
    kInfor = 2,   // line and account information window: also in both lists
    kMember = 3,  // member centre opened last
    kNotice = 4,  // notice pop-up
};

class CViewRegistry {
public:
    CViewRegistry() = default;
    CViewRegistry(const CViewRegistry&) = delete;
    CViewRegistry& operator=(const CViewRegistry&) = delete;

    // Puts the view in its slot (replacing the one there); the main and the information view
    // are also appended to both lists, once. Null clears the slot.
    void Register(ViewSlot slot, IView* view);
    // Removes the view from every slot and list, then waits for calls into it on other threads.
    void Unregister(IView* view);
    // Removes every view (the controller's teardown) and waits for the calls into them.
    void UnregisterAll();

    IView* Get(ViewSlot slot) const;
    bool IsRegistered(const IView* view) const;
    // Copies of the lists.
    std::vector<IView*> Views() const;
    std::vector<IView*> NotifyViews() const;

    // Calls fn(IView&) on the view of the slot; fn's int result, or 0 when the slot is empty
    // (a void fn gives 0 too).
    template <typename Fn>
    int Call(ViewSlot slot, Fn&& fn) {
        return CallPinned(Pin(slot), std::forward<Fn>(fn));
    }
    // The same on a given view, when it is registered.
    template <typename Fn>
    int CallView(IView* view, Fn&& fn) {
        return CallPinned(PinView(view), std::forward<Fn>(fn));
    }
    // Calls fn on every view of the notify list, in order; each is skipped when it was
    // unregistered before its turn.
    template <typename Fn>
    void Broadcast(Fn&& fn) {
        for (IView* view : NotifyViews())
            CallView(view, fn);
    }

private:
    struct InUse {
        IView* view;
        std::thread::id thread;
        plat::EventHandle done;
    };
    using InUseList = std::list<InUse>;

    // A view marked in use for one call; empty when there is none.
    class Pinned {
    public:
        Pinned() = default;
        Pinned(CViewRegistry* owner, InUseList::iterator entry, IView* view)
            : m_owner(owner), m_entry(entry), m_view(view) {}
        Pinned(Pinned&& other) noexcept { *this = std::move(other); }
        Pinned& operator=(Pinned&& other) noexcept;
        ~Pinned();
        IView* view() const { return m_view; }

    private:
        CViewRegistry* m_owner = nullptr;
        InUseList::iterator m_entry{};
        IView* m_view = nullptr;
    };

    template <typename Fn>
    static int CallPinned(const Pinned& pinned, Fn&& fn) {
        if (!pinned.view())
            return 0;
        if constexpr (std::is_void_v<std::invoke_result_t<Fn&, IView&>>) {
            fn(*pinned.view());
            return 0;
        } else {
            return static_cast<int>(fn(*pinned.view()));
        }
    }

    Pinned Pin(ViewSlot slot);
    Pinned PinView(IView* view);
    Pinned PinLocked(IView* view);
    void Release(InUseList::iterator entry);
    void WaitForCalls(const std::vector<IView*>& views);

    static constexpr int kSlots = 5;

    mutable std::mutex m_lock;
    IView* m_slots[kSlots] = {};
    std::vector<IView*> m_views;        // main and information window, in registration order
    std::vector<IView*> m_notifyViews;  // the broadcast list, the same views
    InUseList m_inUse;
};
