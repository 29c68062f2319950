/*
 * Prepares, starts, drives and measures one client process. The constructor builds a fresh
 * temporary folder for each object, named by the process id and a counter. The folder holds the
 * program's files and a platform.json that points the simulation state and the program path into
 * it. Start launches the built client with that file in its environment. Input goes through
 * xdotool on the same display, and the figures are read from the process's /proc entries. The
 * destructor waits for any pending press, stops the client and deletes the folder.
 */
#include "client_run.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace bench {

namespace fs = std::filesystem;

namespace {

// The benchmark's own folder in the build tree.
fs::path SelfFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// Returns the text after "Field:" with its leading whitespace, e.g. "\t  1234 kB" for VmRSS, which
// atoi and atol read as 1234; a missing field or process gives "", which reads as 0.
std::string StatusField(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return line.substr(field.size() + 1);
    return {};
}

}  // namespace

// Searches the listed folders under the build root (the parent of this benchmark's folder) in this
// order; the first regular file of that name wins, and if none is found it throws.
std::string BuiltProgram(const std::string& name) {
    static const std::vector<std::string> places = {
        "ui/shell", "devserver", "mover", "update",
        "res/ipdb", "tools",     "bench", "tools/platform-simctl"};
    const fs::path build = SelfFolder().parent_path();
    for (const std::string& place : places)
        if (fs::is_regular_file(build / place / name))
            return (build / place / name).string();
    throw std::runtime_error(name + " is not built");
}

bool StartOnDisplay(e2e::ChildProcess& process, const std::string& display,
                    const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env) {
    e2e::ChildProcess::Options options;
    options.argv = args;
    options.env = env;
    // Set after copying env, so the given display always overrides a DISPLAY entry in env.
    options.env["DISPLAY"] = display;
    return process.Start(options);
}

ClientRun::ClientRun(std::string display, const std::string& serviceIni, bool driverChannel)
    : m_display(std::move(display)) {
    // The counter keeps apart the folders of several runs in one process; the process id keeps
    // apart different processes.
    static std::atomic<int> counter{0};
    const fs::path folder =
        fs::temp_directory_path() /
        ("bench_client_" + std::to_string(getpid()) + "_" + std::to_string(++counter));
    // Removing leftovers first lets the copy_file calls below succeed, since with default options
    // they fail when the target exists.
    fs::remove_all(folder);
    fs::create_directories(folder / "app");
    fs::copy_file(serviceIni, folder / "app" / "service.ini");
    fs::copy_file(BuiltProgram("brimla.dat"), folder / "app" / "brimla.dat");
    // As installed: without the update mover the start takes the missing-mover road (a
    // report sent on the window's thread before the dialog shows).
    fs::copy_file(BuiltProgram("update.exe"), folder / "app" / "update.exe");
    // Start passes this file in BRIMLA_PLATFORM; simDir is the same state folder that SimCtl hands
    // to platform-simctl.
    std::ofstream(folder / "platform.json")
        << "{\"simDir\": \"" << (folder / "state").string() << "\", \"exePathOverride\": \""
        << (folder / "app" / "brimla").string() << "\"}";
    m_folder = folder.string();
    if (driverChannel) {
        // The channel's socket lives in a folder only this user may use.
        fs::create_directories(folder / "channel");
        // owner_all replaces all permissions, which leaves the folder at 0700.
        fs::permissions(folder / "channel", fs::perms::owner_all);
        m_channel = (folder / "channel" / "driver.sock").string();
    }
}

ClientRun::~ClientRun() {
    // A pending press is waited for before the client is stopped, so no xdotool child of this run
    // is still running when the run ends.
    if (m_pressing)
        m_pressing->Wait(60000);
    m_process.Stop();
    std::error_code ignored;
    // Errors are ignored, so a folder that cannot be fully removed does not make the destructor
    // throw.
    fs::remove_all(m_folder, ignored);
}

Clock::time_point ClientRun::Start() {
    const std::string program = BuiltProgram("brimla");
    // Taken before the process is made, so the span measured from it includes process creation.
    const Clock::time_point started = Clock::now();
    std::map<std::string, std::string> env = {{"BRIMLA_PLATFORM", m_folder + "/platform.json"}};
    if (!m_channel.empty())
        env["SUI_DRIVER_CHANNEL"] = m_channel;
    // A failed start throws, and the caller gets no time point.
    if (!StartOnDisplay(m_process, m_display, {program}, env))
        throw std::runtime_error("cannot start " + program);
    return started;
}

bool ClientRun::SimCtl(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {BuiltProgram("platform-simctl"), "--dir", m_folder + "/state"};
    argv.insert(argv.end(), args.begin(), args.end());
    e2e::ChildProcess tool;
    e2e::ChildProcess::Options options;
    options.argv = argv;
    options.outputFile = m_folder + "/simctl.out";
    if (!tool.Start(options))
        return false;
    // Waits up to 60 s. A timeout (no exit code), a failed start or a non-zero exit all give
    // false. The tool's output goes to simctl.out in the run's folder.
    const std::optional<int> code = tool.Wait(60000);
    return code && *code == 0;
}

void ClientRun::Click(int x, int y) const {
    Move(x, y);
    Press();
}

void ClientRun::Move(int x, int y) const {
    // --sync makes xdotool wait until the pointer has arrived, so a following press lands at (x,
    // y).
    Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
}

void ClientRun::Press() const {
    Xdotool({"click", "1"});
}

void ClientRun::PressWithoutWaiting() {
    // Only one press is left pending at a time: the earlier one is waited for before a new one
    // starts.
    if (m_pressing)
        m_pressing->Wait(60000);
    m_pressing = std::make_unique<e2e::ChildProcess>();
    // A press that cannot start leaves nothing pending.
    if (!StartOnDisplay(*m_pressing, m_display, {"/usr/bin/xdotool", "click", "1"}))
        m_pressing.reset();
}

void ClientRun::Type(const std::string& text) const {
    // Keys are typed 5 ms apart.
    Xdotool({"type", "--delay", "5", text});
}

void ClientRun::Xdotool(const std::vector<std::string>& args) const {
    // Any pending press is finished first, so inputs reach the X server in the order they were
    // asked for.
    if (m_pressing) {
        m_pressing->Wait(60000);
        m_pressing.reset();
    }
    std::vector<std::string> argv = {"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    e2e::ChildProcess tool;
    if (StartOnDisplay(tool, m_display, argv))
        tool.Wait(60000);
}

double ClientRun::ThreadCpuSeconds() const {
    // Each thread's time on a CPU in nanoseconds: the first field of its schedstat.
    unsigned long long ns = 0;
    std::error_code error;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(Pid()) + "/task", error)) {
        unsigned long long thread = 0;
        // A thread that ends between listing and reading gives no number and adds nothing. If the
        // process is gone, the iterator is empty (the error is kept) and the sum is 0. For
        // example, threads at 1.5e9 and 0.5e9 ns give 2.0 s.
        if (std::ifstream(task.path() / "schedstat") >> thread)
            ns += thread;
    }
    return static_cast<double>(ns) / 1e9;
}

int ClientRun::Threads() const {
    return std::atoi(StatusField(Pid(), "Threads").c_str());
}

std::vector<ThreadFigures> ClientRun::ThreadsNow() const {
    std::vector<ThreadFigures> threads;
    std::error_code error;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(Pid()) + "/task", error)) {
        ThreadFigures t;
        // The task folder's name is the thread id.
        t.tid = std::atoi(task.path().filename().c_str());
        std::ifstream(task.path() / "schedstat") >> t.cpuNs;
        std::getline(std::ifstream(task.path() / "comm"), t.name);
        std::ifstream status(task.path() / "status");
        std::string line;
        // Both the voluntary_ctxt_switches and nonvoluntary_ctxt_switches lines contain this text,
        // so the two counts are summed.
        while (std::getline(status, line))
            if (line.find("ctxt_switches:") != std::string::npos)
                t.switches += std::stoull(line.substr(line.find(':') + 1));
        threads.push_back(t);
    }
    return threads;
}

double ClientRun::CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(Pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    for (int i = 1; i <= 13 && rest >> field; ++i) {
        if (i == 12)
            user = std::stoull(field);
        if (i == 13)
            system = std::stoull(field);
    }
    // The times are in clock ticks: e.g. 250 user and 50 system ticks at 100 ticks per second give
    // 3.0 s.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ClientRun::ResidentKb() const {
    // VmRSS is in kB; the result is 0 when the process is gone.
    return std::atol(StatusField(Pid(), "VmRSS").c_str());
}

long ClientRun::PeakResidentKb() const {
    // VmHWM is the highest resident size reached so far, in kB.
    return std::atol(StatusField(Pid(), "VmHWM").c_str());
}

}  // namespace bench
