// A simple UTF-16LE log file: each line is the time stamp, the text and "\r\n". A new file
// starts with the byte-order mark. Secrets are masked before a line is written.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "kit/sstring.h"
#include "platform/format.h"
#include "platform/fs.h"

class CFileLog {
public:
    // Files larger than this are removed by DeleteIfTooLarge.
    static constexpr unsigned long long kMaxFileSize = 20971520;  // 20 MiB
    // A formatted text is cut to this many characters minus one.
    static constexpr int kFormatBufferSize = 2048;

    // Opens the file for appending, creating it when missing. Lines are written whenever the
    // file is open; writeAlways adds nothing to that and is accepted for the interface.
    CFileLog(const SOUI::SStringW& path, bool writeAlways);

    bool IsOpened() const { return m_bOpened; }

    // Writes stamp + text + "\r\n"; false when the file is not open or the write failed.
    bool Write(const SOUI::SStringW& text);
    template <typename... Args>
    bool WriteFormat(const wchar_t* format, const Args&... args) {
        SOUI::SStringW text(plat::FormatW(format, args...));
        return Write(text.Left(kFormatBufferSize - 1));
    }

    // The last `count` bytes of the file (all of it when shorter); false when it cannot be read.
    bool ReadLast(size_t count, std::string* out) const;

    // Deletes the file when it is larger than kMaxFileSize; true when it was deleted.
    static bool DeleteIfTooLarge(const SOUI::SStringW& path);

private:
    mutable std::mutex m_lock;
    SOUI::SStringW m_strPath;
    plat::fs::File m_file;
    bool m_bOpened = false;
};
