// An object another account made first under a single-instance name, kept while this lives:
// on Windows an event of the name in the global namespace (an object of another kind, which
// the program cannot tell for one of its own); on Linux the simulation's object of a standard
// user (the platform's state folder must be set; it stays until that folder goes).
#pragma once

#include <string>

class ForeignName {
public:
    explicit ForeignName(const std::wstring& name);
    ~ForeignName();
    ForeignName(const ForeignName&) = delete;
    ForeignName& operator=(const ForeignName&) = delete;

    // False when it could not be made (Windows).
    bool Made() const { return m_handle != nullptr; }

private:
    void* m_handle = nullptr;  // the event's handle on Windows
};
