/*
 * Keeps a mutex-guarded list of requests that the server adds to and tests read or wait on. Add
 * notifies the condition variable so that pending WaitFor calls count again.
 */
#include "devserver/request_log.h"

#include <algorithm>

namespace devserver {

void RequestLog::Add(LoggedRequest entry) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    m_changed.notify_all();
}

std::vector<LoggedRequest> RequestLog::All() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

std::vector<LoggedRequest> RequestLog::To(const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<LoggedRequest> out;
    for (const LoggedRequest& e : m_entries) {
        if (e.request.path == path)
            out.push_back(e);
    }
    return out;
}

// Clear wakes no waiter; after it, a wait's count is reached only by requests logged afterwards.
void RequestLog::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

bool RequestLog::WaitFor(const std::string& path, size_t count,
                         std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Each wake counts again the entries whose path matches exactly; with count 0 the wait returns
    // true at once.
    return m_changed.wait_for(lock, timeout, [&] {
        return static_cast<size_t>(std::count_if(
                   m_entries.begin(), m_entries.end(),
                   [&](const LoggedRequest& e) { return e.request.path == path; })) >= count;
    });
}

}  // namespace devserver
