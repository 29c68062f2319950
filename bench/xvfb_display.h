// An X server of the benchmark's own (Xvfb on a display number it picks itself) and a connection
// to it that sees every top-level window mapped, so a program's windows are timed from outside:
// a window counts as shown once it is mapped and its content is painted (the window no longer
// one plain colour), the moment a person would see it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "e2e/support/xvfb.h"

namespace bench {

using Clock = std::chrono::steady_clock;

struct ShownWindow {
    unsigned long id = 0;  // X window id
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Clock::time_point shown;  // when it was first seen painted
};

class XvfbDisplay {
public:
    // Starts Xvfb (its output to logFile) and connects; throws std::runtime_error when either
    // fails.
    explicit XvfbDisplay(const std::string& logFile);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N", for DISPLAY.
    const std::string& Name() const { return m_server.display(); }

    // Waits for a top-level window of the process, of the given size (0 = any) and not among
    // `seen`, to be mapped and painted; nothing on time-out.
    std::optional<ShownWindow> WaitShown(pid_t pid, int width, int height,
                                         const std::set<unsigned long>& seen,
                                         std::chrono::milliseconds timeout);

    // Waits until the window's content has not changed for `quiet` (a start-up's checks and
    // overlays over); false on time-out.
    bool WaitSettled(const ShownWindow& window, std::chrono::milliseconds quiet,
                     std::chrono::milliseconds timeout);

private:
    std::string Content(const ShownWindow& window);
    bool Painted(unsigned long window, int width, int height);
    pid_t WindowPid(unsigned long window);

    e2e::Xvfb m_server;
    void* m_display = nullptr;  // Display*
};

}  // namespace bench
