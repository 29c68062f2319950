#include "platform/logger.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>

#include "logger_capture.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace plat {
namespace {

// Folder part of an open path in file-system form: separators unified, repeated ones
// collapsed, the file name dropped. "" for a bare file name (the current folder).
std::string LogFolder(const wchar_t* path) {
    const std::string native = fs::Path(path ? path : L"").native();
    std::string folder;
    for (const char c : native) {
        if (c == '/' && !folder.empty() && folder.back() == '/')
            continue;
        folder.push_back(c);
    }
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return folder.substr(0, slash == 0 ? 1 : slash);
}

class FileLogger : public ILogger {
public:
    ~FileLogger() override { Close(); }

    bool Open(const wchar_t* path, int level, int /*flag*/) override {
        std::lock_guard<std::mutex> guard(m_lock);
        CloseLocked();
        m_folder = LogFolder(path);
        m_level = level;
        if (!m_folder.empty() && fs::CreateDirs(fs::Path::FromNative(m_folder)) != 0)
            return false;
        std::tm now{};
        LocalTime(std::time(nullptr), &now);
        m_open = OpenForDay(now);
        return m_open;
    }

    void Close() override {
        std::lock_guard<std::mutex> guard(m_lock);
        CloseLocked();
    }

    std::string CurrentFile() const override {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_file.IsOpen() ? m_path : std::string();
    }

    bool Enabled(LogLevel level) const override {
        if (detail::AnyLogCapture())
            return true;
        std::lock_guard<std::mutex> guard(m_lock);
        return m_open && static_cast<int>(level) >= m_level;
    }

    void Write(LogLevel level, std::wstring_view text) override {
        detail::CaptureLogWrite(level, text);
        const auto now = std::chrono::system_clock::now();
        const std::time_t secs = std::chrono::system_clock::to_time_t(now);
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 now.time_since_epoch() - std::chrono::seconds(secs))
                                 .count();
        std::tm local{};
        LocalTime(secs, &local);

        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_open || static_cast<int>(level) < m_level)
            return;
        if (!m_file.IsOpen() || local.tm_year != m_day.tm_year || local.tm_yday != m_day.tm_yday) {
            if (!OpenForDay(local))
                return;
        }
        char stamp[160];
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03lld %-5s [%u] ",
                      local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, local.tm_sec, ms, LogLevelName(level), CurrentTid());
        std::string line = stamp;
        line += WideToUtf8(text);
        line += '\n';
        m_file.Write(line);  // unbuffered: nothing is lost when the process ends abruptly
    }

private:
    // Opens the file of the given day, closing the previous one. Lock held.
    bool OpenForDay(const std::tm& day) {
        m_file.Close();
        char name[96];
        std::snprintf(name, sizeof name, "log-%04d%02d%02d.log", day.tm_year + 1900, day.tm_mon + 1,
                      day.tm_mday);
        m_path = m_folder.empty() ? name : (m_folder == "/" ? "/" : m_folder + "/") + name;
        m_day = day;
        // Held as the Windows logger holds its file: the log-folder clean-up cannot delete it.
        return fs::OpenShared(fs::Path::FromNative(m_path), fs::OpenMode::kAppend, true, &m_file) ==
               0;
    }

    void CloseLocked() {
        m_file.Close();
        m_open = false;
        m_path.clear();
    }

    mutable std::mutex m_lock;
    bool m_open = false;
    int m_level = static_cast<int>(LogLevel::kInfo);
    std::string m_folder;
    std::string m_path;
    fs::File m_file;
    std::tm m_day{};
};

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::kTrace:
            return "TRACE";
        case LogLevel::kDebug:
            return "DEBUG";
        case LogLevel::kInfo:
            return "INFO";
        case LogLevel::kWarn:
            return "WARN";
        case LogLevel::kError:
            return "ERROR";
        case LogLevel::kFatal:
            return "FATAL";
    }
    return "?";
}

}  // namespace plat

namespace plat {
namespace {

// Every log made by a CStaticLogger, kept until the process ends (never destroyed, so late
// writers at exit find a closed log instead of freed memory).
ILogger* NewProcessLog() {
    static auto* lock = new std::mutex;
    static auto* logs = new std::vector<std::unique_ptr<ILogger>>;
    std::lock_guard<std::mutex> guard(*lock);
    logs->push_back(std::make_unique<FileLogger>());
    return logs->back().get();
}

}  // namespace
}  // namespace plat

CStaticLogger::CStaticLogger(int instance)
    : m_instance(instance), m_logger(plat::NewProcessLog()) {}

CStaticLogger::~CStaticLogger() {
    m_logger->Close();
}
