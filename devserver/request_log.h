// Every request the devserver took, for tests to read.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "devserver/form.h"
#include "devserver/http_message.h"

namespace devserver {

struct LoggedRequest {
    HttpRequest request;
    FormFields form;  // the body read as a form (percent-decoded)

    const std::string& path() const { return request.path; }
    const std::string& body() const { return request.body; }
    std::string Field(const std::string& key) const { return form.Get(key); }
};

// The paths of the requests to any of `paths`, in the requests' order (which of them came
// first).
inline std::vector<std::string> PathsAmong(const std::vector<LoggedRequest>& requests,
                                           const std::vector<std::string>& paths) {
    std::vector<std::string> found;
    for (const LoggedRequest& request : requests) {
        for (const std::string& path : paths) {
            if (request.path() == path)
                found.push_back(path);
        }
    }
    return found;
}

class RequestLog {
public:
    void Add(LoggedRequest entry);
    std::vector<LoggedRequest> All() const;
    // The requests of one path, in arrival order.
    std::vector<LoggedRequest> To(const std::string& path) const;
    void Clear();
    // Waits (real time) until at least `count` requests of `path` are in; false on time-out.
    bool WaitFor(const std::string& path, size_t count, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<LoggedRequest> m_entries;
};

}  // namespace devserver
