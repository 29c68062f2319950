/*
 * Implements the waitable objects, events and thread objects alike, on one process-wide mutex and
 * one condition variable. Signalling sets the object's flag under the lock and then wakes every
 * waiter, and each waiter re-checks its whole list through TryAcquire, so a change to any object
 * it waits on is seen. An auto-reset object is cleared by the wait that takes it, while a
 * manual-reset one stays set for every waiter. WaitForMultipleObjects checks the handle list, and
 * WaitOn then loops until the objects can be taken or the scaled deadline passes.
 */
#include "thread_sync.h"

#include <algorithm>
#include <chrono>

#include "platform/thread.h"

namespace plat {
namespace detail {
namespace {

// Never destroyed: threads left to finish on their own may still signal at process end.
std::condition_variable& SyncCondition() {
    static auto* condition = new std::condition_variable;
    return *condition;
}

}  // namespace

std::mutex& SyncLock() {
    // Also never destroyed, since detached threads lock it when they signal their exit, possibly
    // after main returns.
    static auto* lock = new std::mutex;
    return *lock;
}

void NotifyWaiters() {
    // Every waiter is woken, not one: each waits on its own set of objects, so a single wake-up
    // could reach a waiter that does not hold the changed object.
    SyncCondition().notify_all();
}

void Signal(SyncObject& object) {
    {
        std::lock_guard<std::mutex> guard(SyncLock());
        // Setting the flag under the lock means a waiter between TryAcquire and its wait cannot
        // miss it, because it holds the lock across both.
        object.signaled = true;
    }
    NotifyWaiters();
}

namespace {

void Consume(SyncObject& object) {
    // A manual-reset object stays signalled for every later waiter; an auto-reset one is taken by
    // this single wait only.
    if (!object.manualReset)
        object.signaled = false;
}

// The index of the object that ends the wait, or -1. Lock held.
int TryAcquire(const std::vector<SyncObject*>& objects, bool waitAll) {
    // All objects are checked before any is consumed, so no auto-reset object is cleared unless
    // the whole set is taken; the result is then index 0.
    if (waitAll) {
        for (const SyncObject* object : objects) {
            if (!object->signaled)
                return -1;
        }
        for (SyncObject* object : objects)
            Consume(*object);
        return 0;
    }
    // The lowest signalled index wins and only that object is consumed: with auto-reset objects 1
    // and 2 both set, the result is 1 and object 2 stays set.
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->signaled) {
            Consume(*objects[i]);
            return static_cast<int>(i);
        }
    }
    return -1;
}

DWORD WaitOn(const std::vector<SyncObject*>& objects, bool waitAll, DWORD ms) {
    using Clock = std::chrono::steady_clock;
    const bool bounded = ms != kInfinite;
    // The deadline is fixed once, so spurious wake-ups do not stretch the wait; 100 ms at time
    // scale 2 becomes 200 ms of real time.
    const Clock::time_point deadline =
        bounded ? Clock::now() + ScaledDuration(ms) : Clock::time_point();

    std::unique_lock<std::mutex> lock(SyncLock());
    for (;;) {
        const int index = TryAcquire(objects, waitAll);
        if (index >= 0)
            return kWaitObject0 + static_cast<DWORD>(index);
        if (!bounded) {
            SyncCondition().wait(lock);
        } else {
            // With ms 0 the deadline has already passed after the first check, so a zero wait only
            // polls.
            if (Clock::now() >= deadline)
                return kWaitTimeout;
            // Waking early or spuriously is harmless: the loop re-checks the objects and the
            // deadline.
            SyncCondition().wait_until(lock, deadline);
        }
    }
}

}  // namespace
}  // namespace detail

EventHandle EventHandle::Create(bool manualReset, bool initialState) {
    return EventHandle(std::make_shared<detail::SyncObject>(detail::SyncObject::Kind::kEvent,
                                                            manualReset, initialState));
}

bool EventHandle::Set() const {
    if (!object())
        return false;
    detail::Signal(*object());
    return true;
}

bool EventHandle::Reset() const {
    if (!object())
        return false;
    std::lock_guard<std::mutex> guard(detail::SyncLock());
    // No waiters are woken, since none waits for an object to become unsignalled.
    object()->signaled = false;
    return true;
}

bool EventHandle::IsSet() const {
    if (!object())
        return false;
    std::lock_guard<std::mutex> guard(detail::SyncLock());
    return object()->signaled;
}

bool EventHandle::Wait(DWORD ms) const {
    // False on timeout and on failure alike, including an empty handle.
    return WaitForSingleObject(*this, ms) == kWaitObject0;
}

DWORD WaitForSingleObject(const WaitHandle& handle, DWORD ms) {
    // A wait on one handle returns kWaitObject0, kWaitTimeout or kWaitFailed.
    return WaitForMultipleObjects({handle}, false, ms);
}

DWORD WaitForMultipleObjects(const std::vector<WaitHandle>& handles, bool waitAll, DWORD ms) {
    // An empty list, too many handles, or any null handle fails before the lock is taken.
    if (handles.empty() || handles.size() > kMaximumWaitObjects)
        return kWaitFailed;
    std::vector<detail::SyncObject*> objects;
    objects.reserve(handles.size());
    for (const WaitHandle& handle : handles) {
        if (!handle.m_object)
            return kWaitFailed;
        objects.push_back(handle.m_object.get());
    }
    // Windows refuses the same object twice only in a wait for all.
    std::vector<detail::SyncObject*> sorted = objects;
    // A sorted copy is checked so that `objects` keeps the caller's order and a returned index
    // still matches `handles`.
    std::sort(sorted.begin(), sorted.end());
    if (waitAll && std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return kWaitFailed;
    // `handles` keeps every object alive for the whole wait.
    return detail::WaitOn(objects, waitAll, ms);
}

}  // namespace plat
