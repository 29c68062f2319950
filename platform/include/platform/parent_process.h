// The process that started this one, held so that its end can be awaited: the role of
// OpenProcess(SYNCHRONIZE) on the parent's id, for a program that must not begin its work
// before its starter has gone (the update mover and the client that started it).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/process.h"

namespace plat {

class ParentProcess {
public:
    // Opens the parent. Not open when it has ended already (its id may then name another
    // process: Windows compares start times, Linux sees the new parent) or cannot be opened.
    ParentProcess();
    ~ParentProcess();
    ParentProcess(const ParentProcess&) = delete;
    ParentProcess& operator=(const ParentProcess&) = delete;

    bool IsOpen() const;
    ProcessId Id() const;
    // Whether the parent runs the program file at `path`.
    bool Runs(const std::wstring& path) const;
    // Waits up to `limit` of real time (a process ending is real work, whatever the time
    // scale): true once the parent has ended, or when it was not open.
    bool WaitForEnd(std::chrono::milliseconds limit) const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace plat
