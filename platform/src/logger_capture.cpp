/*
 * Collects log writes into every live LogCapture. Each capture registers its own heap-held sink in
 * a process-wide list guarded by one mutex, and the loggers' hook appends each write to all listed
 * sinks. An atomic count of live captures lets the hook return without taking the lock when there
 * are none. Construction registers a sink and destruction removes it, so a capture holds only
 * writes made while it exists. Every query of a capture reads its sink under the same lock.
 */
#include "logger_capture.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace plat {

struct LogCapture::Sink {
    std::vector<LogRecord> records;  // guarded by CaptureLock()
};

namespace {

// Read without the lock by AnyLogCapture, so a write with no capture alive never touches the
// mutex.
std::atomic<int> g_captureCount{0};

// Never destroyed: a logger may still write while the process ends.
std::mutex& CaptureLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<LogCapture::Sink*>& Sinks() {
    // Like the lock, never destroyed, so a late write still finds a valid list.
    static auto* sinks = new std::vector<LogCapture::Sink*>;
    return *sinks;
}

}  // namespace

namespace detail {

bool AnyLogCapture() {
    return g_captureCount.load(std::memory_order_acquire) > 0;
}

void CaptureLogWrite(LogLevel level, std::wstring_view text) {
    if (!AnyLogCapture())
        return;
    std::lock_guard<std::mutex> guard(CaptureLock());
    // Each sink gets its own copy of the text.
    for (LogCapture::Sink* sink : Sinks())
        sink->records.push_back({level, std::wstring(text)});
}

}  // namespace detail

LogCapture::LogCapture() : m_sink(std::make_shared<Sink>()) {
    std::lock_guard<std::mutex> guard(CaptureLock());
    Sinks().push_back(m_sink.get());
    // Counted only after the sink is listed, so a writer that sees the count finds the sink under
    // the lock.
    g_captureCount.fetch_add(1, std::memory_order_release);
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> guard(CaptureLock());
    auto& sinks = Sinks();
    // Removed by pointer, and each capture owns a distinct sink, so exactly its own entry goes.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), m_sink.get()), sinks.end());
    g_captureCount.fetch_sub(1, std::memory_order_release);
}

std::vector<LogRecord> LogCapture::Records() const {
    std::lock_guard<std::mutex> guard(CaptureLock());
    // A copy taken under the lock, which the caller can read while loggers keep writing.
    return m_sink->records;
}

bool LogCapture::Contains(std::wstring_view fragment) const {
    std::lock_guard<std::mutex> guard(CaptureLock());
    return std::any_of(m_sink->records.begin(), m_sink->records.end(), [&](const LogRecord& r) {
        return r.text.find(fragment) != std::wstring::npos;
    });
}

// Counts matching records, not occurrences; an empty fragment matches every record.
size_t LogCapture::Count(std::wstring_view fragment) const {
    std::lock_guard<std::mutex> guard(CaptureLock());
    return static_cast<size_t>(std::count_if(
        m_sink->records.begin(), m_sink->records.end(),
        [&](const LogRecord& r) { return r.text.find(fragment) != std::wstring::npos; }));
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> guard(CaptureLock());
    m_sink->records.clear();
}

}  // namespace plat
