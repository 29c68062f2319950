// Another program's window: a plain X window over the whole screen, mapped on top when made
// and destroyed with the object, for roads that look at how the client's windows stack.
#pragma once

#include <string>

namespace e2e {

class OtherProgramsWindow {
public:
    // On the display ":N"; Xid() is 0 when the display could not be opened.
    explicit OtherProgramsWindow(const std::string& display);
    ~OtherProgramsWindow();
    OtherProgramsWindow(const OtherProgramsWindow&) = delete;
    OtherProgramsWindow& operator=(const OtherProgramsWindow&) = delete;

    unsigned long Xid() const { return m_window; }

private:
    void* m_display = nullptr;
    unsigned long m_window = 0;
};

}  // namespace e2e
