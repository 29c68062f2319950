// One start of the real client program (`brimla`, next to the benchmark in the build tree) as a
// separate process on a display: a fresh program folder (service.ini pointing at a devserver,
// the IP database, the update mover) and simulation state of its own, so every start is a
// first start.
//
//   bench::ClientRun run(display.Name(), dev.iniPath());
//   run.Start();
//   run.Click(x, y);  run.Type("demo");
//   run.CpuSeconds();  run.ResidentKb();
//
// With the driver channel on (ClientRun(..., true)) the client listens on ChannelPath() for
// bench::ClientDriver.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/child_process.h"
#include "xvfb_display.h"

namespace bench {

// The build tree's program of that name (found beside this benchmark's folder).
std::string BuiltProgram(const std::string& name);

// One thread of a process: its name, time on a CPU (ns) and context switches so far.
struct ThreadFigures {
    int tid = 0;
    std::string name;
    unsigned long long cpuNs = 0;
    unsigned long long switches = 0;  // voluntary and involuntary
};

// Starts a program with DISPLAY set (and the given environment); false when it cannot start.
bool StartOnDisplay(e2e::ChildProcess& process, const std::string& display,
                    const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env = {});

class ClientRun {
public:
    ClientRun(std::string display, const std::string& serviceIni, bool driverChannel = false);
    ~ClientRun();
    ClientRun(const ClientRun&) = delete;
    ClientRun& operator=(const ClientRun&) = delete;

    // Starts the client; the time just before the process was made.
    Clock::time_point Start();
    pid_t Pid() const { return m_process.pid(); }
    // The driver channel's socket ("" when the channel is off).
    const std::string& ChannelPath() const { return m_channel; }
    // platform-simctl on the run's simulation state; false when it failed.
    bool SimCtl(const std::vector<std::string>& args) const;

    // A user's input through the X server (xdotool).
    void Click(int x, int y) const;
    void Move(int x, int y) const;
    void Press() const;  // the left button where the pointer is
    // The same without waiting for xdotool to end, so that a watcher times what the press
    // starts from its first moment; the tool is waited for by the next input or the run's end.
    void PressWithoutWaiting();
    void Type(const std::string& text) const;

    // CPU time (user + system) so far and resident memory now, from /proc.
    double CpuSeconds() const;
    // The same summed over the live threads at nanosecond resolution (a thread that ended is
    // not counted: for spans over which the threads stay).
    double ThreadCpuSeconds() const;
    int Threads() const;
    std::vector<ThreadFigures> ThreadsNow() const;
    long ResidentKb() const;
    long PeakResidentKb() const;

private:
    void Xdotool(const std::vector<std::string>& args) const;

    std::string m_display;
    std::string m_folder;
    std::string m_channel;
    e2e::ChildProcess m_process;
    mutable std::unique_ptr<e2e::ChildProcess> m_pressing;  // xdotool not waited for yet
};

}  // namespace bench
