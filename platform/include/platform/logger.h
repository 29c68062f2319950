// The process log: ILogger behind a CStaticLogger, as the program reaches its logging
// library.
//
//   CStaticLogger g_logger(1);
//   g_logger->Open(L"log//log.log", 3, 1);
//   g_logger->Info(L"登录接口url使用时间：%d", ms);
//   g_logger->WriteText(L"跳出下线界面");
//
// Levels: a log opened with level n keeps the writes of level n and above (LogLevel), so
// level 1 keeps everything and level 3 drops Trace and Debug. Writes before Open, or after a
// failed Open, go nowhere (test captures still see them).
//
// Files: the log goes to "log-YYYYMMDD.log" (local date of the write) in the folder of the
// path given to Open, whatever its file name; a write after midnight moves on to the new
// day's file. These are the names the start-up's clean-up of the log folder keeps, so it never
// removes the file being written. Folders are created as needed; files are appended to, one
// UTF-8 line per write: "YYYY-MM-DD hh:mm:ss.mmm LEVEL [thread id] text".
//
// Texts: the format writes take Windows format strings (plat::FormatW). A format write with
// no arguments, and WriteText, write the text unchanged: a finished text is never read as a
// format, so a '%' in it stays as it is.
//
// All calls are thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/format.h"

namespace plat {

enum class LogLevel : int { kTrace = 1, kDebug = 2, kInfo = 3, kWarn = 4, kError = 5, kFatal = 6 };

// Name written in the file ("TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL").
const char* LogLevelName(LogLevel level);

struct LogRecord {
    LogLevel level;
    std::wstring text;
};

// Test sink: while it exists it records every write handed to any logger of the process,
// before the level filter and whether or not a log is open. Several may exist at once.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> Records() const;
    // True when some recorded text contains `fragment`.
    bool Contains(std::wstring_view fragment) const;
    // The records whose text contains `fragment`.
    size_t Count(std::wstring_view fragment) const;
    void Clear();

    struct Sink;

private:
    std::shared_ptr<Sink> m_sink;
};

}  // namespace plat

class ILogger {
public:
    virtual ~ILogger() = default;

    // Opens (or re-opens) the log: `path` names the folder as described above, `level` the
    // lowest level kept; `flag` is accepted for the interface (files are always appended to).
    // False when the folder or file cannot be made.
    virtual bool Open(const wchar_t* path, int level, int flag = 1) = 0;
    virtual void Close() = 0;

    // Path of the file being written ("" while closed).
    virtual std::string CurrentFile() const = 0;

    // Whether a write of this level would reach a file or a capture.
    virtual bool Enabled(plat::LogLevel level) const = 0;

    // Writes a finished text.
    virtual void Write(plat::LogLevel level, std::wstring_view text) = 0;

    // Plain text line, written unchanged (level Info).
    void WriteText(const wchar_t* text) { Write(plat::LogLevel::kInfo, text ? text : L""); }
    void WriteText(const std::wstring& text) { Write(plat::LogLevel::kInfo, text); }

    template <typename... Args>
    void Trace(const wchar_t* fmt, const Args&... args) {
        WriteFormat(plat::LogLevel::kTrace, fmt, args...);
    }
    template <typename... Args>
    void Debug(const wchar_t* fmt, const Args&... args) {
        WriteFormat(plat::LogLevel::kDebug, fmt, args...);
    }
    template <typename... Args>
    void Info(const wchar_t* fmt, const Args&... args) {
        WriteFormat(plat::LogLevel::kInfo, fmt, args...);
    }
    template <typename... Args>
    void Warn(const wchar_t* fmt, const Args&... args) {
        WriteFormat(plat::LogLevel::kWarn, fmt, args...);
    }
    template <typename... Args>
    void Error(const wchar_t* fmt, const Args&... args) {
        WriteFormat(plat::LogLevel::kError, fmt, args...);
    }
    template <typename... Args>
    void Fatal(const wchar_t* fmt, const Args&... args) {
        WriteFormat(plat::LogLevel::kFatal, fmt, args...);
    }

private:
    template <typename... Args>
    void WriteFormat(plat::LogLevel level, const wchar_t* fmt, const Args&... args) {
        if (!Enabled(level))
            return;
        if constexpr (sizeof...(Args) == 0) {
            Write(level, fmt ? fmt : L"");
        } else {
            Write(level, plat::FormatW(fmt, args...));
        }
    }
};

// The program's handle on its log library: constructed with an instance number, the arrow
// operator gives the ILogger. Each CStaticLogger has its own log. Destruction closes the log,
// but the log object itself stays for the rest of the process: a thread that was left to
// finish on its own may still write while the process ends, and such a write is dropped.
class CStaticLogger {
public:
    explicit CStaticLogger(int instance);
    ~CStaticLogger();
    CStaticLogger(const CStaticLogger&) = delete;
    CStaticLogger& operator=(const CStaticLogger&) = delete;

    ILogger* operator->() const { return m_logger; }
    ILogger& operator*() const { return *m_logger; }
    int instance() const { return m_instance; }

private:
    int m_instance;
    ILogger* m_logger;  // kept by the process-wide list of logs, never freed
};
