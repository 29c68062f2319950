#include "devserver/service_state.h"

#include <algorithm>
#include <random>

namespace devserver {

ServiceState::ServiceState(DataSet data, std::string fieldKey)
    : m_data(std::move(data)), m_codec(std::move(fieldKey)) {}

DataSet ServiceState::Data() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data;
}

void ServiceState::UpdateData(const std::function<void(DataSet&)>& change) {
    std::lock_guard<std::mutex> lock(m_mutex);
    change(m_data);
}

std::string ServiceState::OpenSession(const std::string& username, const std::string& device) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    std::string token;
    for (int i = 0; i < 32; ++i)
        token.push_back(kHex[random() % 16]);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions.push_back(Session{token, username, device});
    return token;
}

std::optional<Session> ServiceState::FindSession(const std::string& token) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Session& s : m_sessions) {
        if (s.token == token)
            return s;
    }
    return std::nullopt;
}

void ServiceState::CloseSession(const std::string& token) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions.erase(std::remove_if(m_sessions.begin(), m_sessions.end(),
                                    [&](const Session& s) { return s.token == token; }),
                     m_sessions.end());
}

void ServiceState::AddErrorReport(ErrorReport report) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reports.push_back(std::move(report));
}

std::vector<ErrorReport> ServiceState::ErrorReports() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reports;
}

void ServiceState::ClearErrorReports() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reports.clear();
}

}  // namespace devserver
