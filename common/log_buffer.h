// The in-memory log of the current connection attempt (the diagnostic log): lines of a time
// stamp followed directly by the text, oldest first, under one lock. Each line is also handed
// to the program's log. Secrets are masked before a line is stored or logged.
#pragma once

#include <mutex>
#include <vector>

#include "kit/sstring.h"
#include "platform/format.h"

// "[%Y-%m-%d %H:%M:%S]" of the current local time; "" when the time cannot be converted.
SOUI::SStringW GetLogTimeStamp();

class CLogBuffer {
public:
    // A formatted text is cut to this many characters minus one.
    static constexpr int kFormatBufferSize = 2048;

    // The process's log buffer, created on the first call. It stays valid for the rest of the
    // process, so a worker that was left to finish can still add to it.
    static CLogBuffer* GetInstance();
    // Teardown: drops the lines. The object itself stays (see GetInstance).
    static void DestroyInstance();

    // Formats the text (Windows format rules) cut to kFormatBufferSize - 1 characters, stores
    // stamp + text, then hands the line to the log as plain text. What lies past the cut is
    // never made, however long an argument is.
    template <typename... Args>
    void AddFormat(const wchar_t* format, const Args&... args) {
        AddFormatted(SOUI::SStringW(plat::FormatWPrefix(kFormatBufferSize - 1, format, args...)));
    }
    // Hands the text to the log, then stores stamp + text.
    void Add(const SOUI::SStringW& text);
    void Clear();
    // Appends every line followed by "\r\n" to the output; true.
    bool Join(SOUI::SStringW& output) const;
    // A copy of the lines, oldest first.
    std::vector<SOUI::SStringW> GetLines() const;

    CLogBuffer() = default;
    CLogBuffer(const CLogBuffer&) = delete;
    CLogBuffer& operator=(const CLogBuffer&) = delete;

private:
    void AddFormatted(const SOUI::SStringW& text);

    mutable std::mutex m_lock;
    std::vector<SOUI::SStringW> m_lines;
};
