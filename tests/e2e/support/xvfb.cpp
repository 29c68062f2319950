#include "e2e/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "support/real_time.h"
#include "support/sanitizer_build.h"

namespace e2e {

Xvfb::Xvfb(const std::string& logFile, const std::string& screen) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    ChildProcess::Options options;
    options.argv = {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]),
                    "-screen",       "0",          screen + "x24",
                    "-nolisten",     "tcp",        "-noreset"};
#if defined(BRIMLA_TSAN_BUILD)
    // ThreadSanitizer does not take a SysV shared-memory mapping for new memory: a window's
    // surface there can keep what it knew of freed memory a finished thread wrote at that
    // address, and the first present is reported as a race. Under it the server offers no
    // MIT-SHM, so SDL sends its pictures in the requests themselves.
    options.argv.insert(options.argv.end(), {"-extension", "MIT-SHM"});
#endif
    options.outputFile = logFile;
    options.keepFd = fds[1];
    const bool started = m_process.Start(options);
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kRealProcessMs);
    while (started) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char ch = 0;
        if (read(fds[0], &ch, 1) != 1)
            break;
        if (ch == '\n') {
            if (!number.empty())
                m_display = ":" + number;
            break;
        }
        number.push_back(ch);
    }
    close(fds[0]);
    if (m_display.empty())
        m_process.Stop(1000);
}

Xvfb::~Xvfb() {
    Stop();
}

void Xvfb::Stop() {
    if (m_process.Started())
        m_process.Stop();
    m_display.clear();
}

}  // namespace e2e
