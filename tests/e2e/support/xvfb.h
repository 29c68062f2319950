// An X server of the test's own (Xvfb on a display number it picks itself,
// -displayfd), stopped when the object goes.
#pragma once

#include <string>

#include "e2e/support/child_process.h"

namespace e2e {

class Xvfb {
public:
    // Starts the server with one screen of that size ("WxH") and waits (real time) until it
    // accepts clients.
    explicit Xvfb(const std::string& logFile, const std::string& screen = "1600x1000");
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool IsRunning() const { return !m_display.empty(); }
    // ":N"; "" when it did not start.
    const std::string& display() const { return m_display; }
    pid_t pid() const { return m_process.pid(); }
    void Stop();

private:
    ChildProcess m_process;
    std::string m_display;
};

}  // namespace e2e
