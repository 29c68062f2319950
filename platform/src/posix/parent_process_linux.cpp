// The parent on Linux: a process's children go to another parent (init or a subreaper) the
// moment it ends, so the parent has ended once getppid() names another process; its program
// file is known by the identity of /proc/<pid>/exe.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/fs.h"
#include "platform/parent_process.h"

namespace plat {
namespace {

constexpr std::chrono::milliseconds kPoll{10};

}  // namespace

struct ParentProcess::Impl {
    pid_t pid = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    bool known = false;
};

ParentProcess::ParentProcess() {
    const pid_t pid = getppid();
    if (pid <= 1)
        return;
    auto impl = std::make_unique<Impl>();
    impl->pid = pid;
    struct stat st {};
    if (stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &st) == 0) {
        impl->dev = st.st_dev;
        impl->ino = st.st_ino;
        impl->known = true;
    }
    // Still the parent: what was read above belongs to it.
    if (getppid() == pid)
        m_impl = std::move(impl);
}

ParentProcess::~ParentProcess() = default;

bool ParentProcess::IsOpen() const {
    return m_impl != nullptr;
}

ProcessId ParentProcess::Id() const {
    return m_impl ? m_impl->pid : 0;
}

bool ParentProcess::Runs(const std::wstring& path) const {
    struct stat st {};
    return m_impl && m_impl->known && stat(fs::Path(path).native().c_str(), &st) == 0 &&
           st.st_dev == m_impl->dev && st.st_ino == m_impl->ino;
}

bool ParentProcess::WaitForEnd(std::chrono::milliseconds limit) const {
    if (!m_impl)
        return true;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (getppid() != m_impl->pid)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
}

}  // namespace plat
