// A bounded set of host-name lookup workers, shared by the node lists of one owner.
//
// The lookups of one list run together and are awaited under one deadline for the whole list;
// a quit ends the wait at once. At most the pool's number of workers exist at a time, whatever
// the lists: a lookup that never returns keeps its worker, and lookups queued behind it wait
// for a free worker until their list gives up, then are dropped without being started. So a
// second list while the first's lookups still hang makes no more threads and still ends by its
// own deadline. Workers are never ended from outside: a late lookup finishes on its own, its
// result is dropped, and its worker goes on with the queue. Idle workers end by themselves.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/sstring.h"
#include "platform/thread.h"
#include "platform/types.h"

// One lookup handed to a worker: the worker resolves `host` into `ip`.
struct ResolveJob {
    std::string host;
    SOUI::SStringA ip;
};

using ResolveRoutine = std::function<plat::DWORD(const std::shared_ptr<ResolveJob>&)>;

class CResolvePool {
public:
    static constexpr size_t kDefaultWorkers = 16;

    struct Lookup {
        std::string host;
        ResolveRoutine routine;
        bool inTime = false;  // set by Run when the routine returned before the wait ended
        SOUI::SStringA ip;    // the routine's result, when inTime
    };

    // What ends a wait early: the event signalled, or the flag true (looked at every few
    // milliseconds). Either may be left empty.
    struct Quit {
        plat::EventHandle event;
        std::function<bool()> flag;
    };

    explicit CResolvePool(size_t workers = kDefaultWorkers);
    // Tells the workers to end once the queue is empty; waits for none of them.
    ~CResolvePool();
    CResolvePool(const CResolvePool&) = delete;
    CResolvePool& operator=(const CResolvePool&) = delete;

    // Runs every lookup on the workers and waits until all have returned, `networkMs` passed
    // (a network limit: plat::NetworkDuration), or a quit came. Lookups that returned in time
    // get inTime and their ip; the others are dropped. False when a quit ended the wait.
    bool Run(std::vector<Lookup>& lookups, plat::DWORD networkMs, const Quit& quit);

    // Workers that exist now.
    size_t WorkerCount() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
