// Stopping the process's network transfers when the program quits.
//
// While a TransferStop lives, every transfer that takes part (the HTTP request object's, on
// both engines) ends soon with kHttpOperationCancelled (12017), and a new one fails so at
// once. When the last TransferStop goes, transfers run as before.
//
//   {
//       const plat::TransferStop stop;   // the program's teardown
//       workers.WaitAll();               // their requests end now, not at their time-outs
//   }
//
// A transfer takes part in one of two ways, or both:
//   - it polls TransfersStopped() wherever it gets control (a progress callback, between
//     reads), and
//   - while it blocks in a call that only another thread can cut short, it holds a
//     TransferStopHook whose function does that (wakes a poll, closes a handle). The function
//     runs once, on the thread that begins the stop (or at once in the hook's constructor
//     when a stop is already in force); it must not block.
#pragma once

#include <functional>
#include <memory>

#include "platform/errors.h"

namespace plat {

class TransferStop {
public:
    TransferStop();
    ~TransferStop();
    TransferStop(const TransferStop&) = delete;
    TransferStop& operator=(const TransferStop&) = delete;
};

// True while a TransferStop lives.
bool TransfersStopped();

class TransferStopHook {
public:
    explicit TransferStopHook(std::function<void()> wake);
    // Waits for the function when another thread is running it.
    ~TransferStopHook();
    TransferStopHook(const TransferStopHook&) = delete;
    TransferStopHook& operator=(const TransferStopHook&) = delete;

    struct Entry;

private:
    std::unique_ptr<Entry> m_entry;
};

}  // namespace plat
