// What the simulation takes from the system it runs on: process ids, the machine's own
// adapters and routes (the base under the simulated ones), a digest, and the state
// folder's lock and file writes. Linux and Windows each have their file; the locks of
// both exclude each other, so a Linux tool and a program under Wine share one state folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/iphlp.h"
#include "platform/types.h"

namespace plat {
namespace simhost {

// The record member that holds a dialling process's id. Each system has its own, as a
// process id of one means nothing to the other.
const char* ProcessIdKey();
int CurrentProcessId();
// True only when the process surely no longer runs.
bool ProcessGone(int pid);

// Whether the machine itself has an interface of that index.
bool InterfaceIndexInUse(DWORD index);
std::vector<IpAdapterInfo> MachineAdapters();
DWORD MachineRoutes(std::vector<MibIpForwardRow>* rows);

// SHA-256 of the bytes in upper-case hex.
std::string Sha256Hex(const std::string& bytes);

// An exclusive lock on a file, held for the object's life.
class FolderLock {
public:
    explicit FolderLock(const std::string& lockPath);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool ok() const { return m_handle != kNone; }
    const std::string& error() const { return m_error; }

private:
    static constexpr intptr_t kNone = -1;
    intptr_t m_handle = kNone;
    std::string m_error;
};

// Writes data beside path and puts it in place of path in one step.
bool PutFile(const std::string& path, const std::string& data, std::string* error);
bool AppendToFile(const std::string& path, const std::string& data);

}  // namespace simhost
}  // namespace plat
