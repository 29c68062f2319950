// Hidden system commands. A command is an argument vector, never a line for a
// command interpreter: no shell ever sees it. The known commands act on the
// simulated system:
//   rasdial <entry> /disconnect      hangs the entry's connections up
//   rasdial /disconnect | /d         hangs every connection up
//   net start|stop <service>         starts or stops a service
//   cacls ..., netsh ..., gpupdate ..., taskkill ...   recorded only
// Every command is recorded in the state folder ("commands.log", JSON lines).
// Batch files (".bat", ".cmd") are never run.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

class ICommandRunner {
public:
    virtual ~ICommandRunner() = default;

    // Runs the command hidden and waits for it. Returns 0 when it ran (its exit
    // code in *exitCode, which may be null), 2 when there is no such program,
    // 87 for an empty vector.
    virtual DWORD Run(const std::vector<std::wstring>& argv, DWORD* exitCode) = 0;
};

// The backend in use (the simulation on this system).
ICommandRunner& CommandRunner();

}  // namespace plat
