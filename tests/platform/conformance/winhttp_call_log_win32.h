// Every WinHTTP call of this program, recorded by handle while a log lives: the program's
// imports of winhttp.dll point at recording stand-ins, which call the real functions. The log
// holds each handle to the rules WinHTTP documents: no thread calls on a handle once it is
// closed, a synchronous call is never closed under, and here, where only the owner may end a
// transfer, a handle is closed by the thread that opened it.
#pragma once

#ifdef _WIN32
#include <windows.h>
// windows.h first
#include <winhttp.h>

#include <string>
#include <vector>

namespace conformance {

class WinHttpCallLog {
public:
    // One log at a time.
    WinHttpCallLog();
    ~WinHttpCallLog();
    WinHttpCallLog(const WinHttpCallLog&) = delete;
    WinHttpCallLog& operator=(const WinHttpCallLog&) = delete;

    // Whether the imports could be pointed at the stand-ins.
    bool Recording() const { return m_recording; }
    // Each broken rule, in words, in the order seen.
    std::vector<std::string> Faults() const;
    // How many handles the program opened, and how many of them are open now.
    int Opened() const;
    int StillOpen() const;
    // The values a session took for `option` (WinHttpSetOption calls that succeeded on a handle
    // of WinHttpOpen).
    std::vector<DWORD> SessionOptions(DWORD option) const;

private:
    bool m_recording = false;
};

}  // namespace conformance
#endif
