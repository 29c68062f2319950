#include "client_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace bench {

namespace fs = std::filesystem;

namespace {

std::vector<char*> Argv(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The benchmark's own folder in the build tree.
fs::path SelfFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

std::string StatusField(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return line.substr(field.size() + 1);
    return {};
}

}  // namespace

std::string BuiltProgram(const std::string& name) {
    static const std::vector<std::string> places = {"ui/shell", "devserver", "mover", "update",
                                                    "res/ipdb", "tools",     "bench"};
    const fs::path build = SelfFolder().parent_path();
    for (const std::string& place : places)
        if (fs::exists(build / place / name))
            return (build / place / name).string();
    throw std::runtime_error(name + " is not built");
}

pid_t StartOnDisplay(const std::string& display, const std::vector<std::string>& args,
                     const std::vector<std::string>& env) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        for (const std::string& pair : env) {
            const size_t eq = pair.find('=');
            setenv(pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv = Argv(args);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        throw std::runtime_error("cannot start " + args.front());
    return pid;
}

int RunOnDisplay(const std::string& display, const std::vector<std::string>& args) {
    const pid_t pid = StartOnDisplay(display, args);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void StopProcess(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

ClientRun::ClientRun(std::string display, const std::string& serviceIni)
    : m_display(std::move(display)) {
    static std::atomic<int> counter{0};
    const fs::path folder =
        fs::temp_directory_path() /
        ("bench_client_" + std::to_string(getpid()) + "_" + std::to_string(++counter));
    fs::remove_all(folder);
    fs::create_directories(folder / "app");
    fs::copy_file(serviceIni, folder / "app" / "service.ini");
    fs::copy_file(BuiltProgram("brimla.dat"), folder / "app" / "brimla.dat");
    std::ofstream(folder / "platform.json")
        << "{\"simDir\": \"" << (folder / "state").string() << "\", \"exePathOverride\": \""
        << (folder / "app" / "brimla").string() << "\"}";
    m_folder = folder.string();
}

ClientRun::~ClientRun() {
    StopProcess(m_pid);
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

Clock::time_point ClientRun::Start() {
    const std::string program = BuiltProgram("brimla");
    const Clock::time_point started = Clock::now();
    m_pid =
        StartOnDisplay(m_display, {program}, {"BRIMLA_PLATFORM=" + m_folder + "/platform.json"});
    return started;
}

void ClientRun::Click(int x, int y) const {
    Move(x, y);
    Press();
}

void ClientRun::Move(int x, int y) const {
    RunOnDisplay(m_display,
                 {"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
}

void ClientRun::Press() const {
    RunOnDisplay(m_display, {"xdotool", "click", "1"});
}

void ClientRun::Type(const std::string& text) const {
    RunOnDisplay(m_display, {"xdotool", "type", "--delay", "5", text});
}

double ClientRun::ThreadCpuSeconds() const {
    // Each thread's time on a CPU in nanoseconds: the first field of its schedstat.
    unsigned long long ns = 0;
    std::error_code error;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(m_pid) + "/task", error)) {
        unsigned long long thread = 0;
        if (std::ifstream(task.path() / "schedstat") >> thread)
            ns += thread;
    }
    return static_cast<double>(ns) / 1e9;
}

int ClientRun::Threads() const {
    return std::atoi(StatusField(m_pid, "Threads").c_str());
}

double ClientRun::CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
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
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ClientRun::ResidentKb() const {
    return std::atol(StatusField(m_pid, "VmRSS").c_str());
}

long ClientRun::PeakResidentKb() const {
    return std::atol(StatusField(m_pid, "VmHWM").c_str());
}

}  // namespace bench
