/*
 * Holds the mutable state behind the endpoints: the data set, sessions, connections, SMS codes,
 * trade counter and error reports. One non-recursive mutex guards all of them. Every accessor
 * locks it and returns copies, so callers never hold references into the containers. Random values
 * are produced before the lock is taken.
 */
#include "devserver/service_state.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace devserver {

ServiceState::ServiceState(DataSet data, std::string fieldKey)
    : m_data(std::move(data)), m_codec(std::move(fieldKey)) {}

DataSet ServiceState::Data() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data;
}

// The callback runs with m_mutex held, so it must not call back into this ServiceState, or it
// deadlocks.
void ServiceState::UpdateData(const std::function<void(DataSet&)>& change) {
    std::lock_guard<std::mutex> lock(m_mutex);
    change(m_data);
}

std::string ServiceState::OpenSession(const std::string& username, const std::string& device) {
    static constexpr char kHex[] = "0123456789abcdef";
    // The token is built outside the lock. A duplicate token is not checked for.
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

// This removes every session with the token; an unknown token is a no-op.
void ServiceState::CloseSession(const std::string& token) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions.erase(std::remove_if(m_sessions.begin(), m_sessions.end(),
                                    [&](const Session& s) { return s.token == token; }),
                     m_sessions.end());
}

// A connection whose token is already present replaces the old entry in place, which keeps one
// entry per token.
void ServiceState::StartConnection(Connection connection) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Connection& c : m_connections) {
        if (c.token == connection.token) {
            c = std::move(connection);
            return;
        }
    }
    m_connections.push_back(std::move(connection));
}

bool ServiceState::StopConnection(const std::string& token) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto end = std::remove_if(m_connections.begin(), m_connections.end(),
                                    [&](const Connection& c) { return c.token == token; });
    const bool had = end != m_connections.end();
    m_connections.erase(end, m_connections.end());
    return had;
}

// For example, with connections (alice, A), (alice, B) and (bob, C), a call with alice and A drops
// only (alice, B) and returns 1.
int ServiceState::DropOtherConnections(const std::string& username, const std::string& keepMask) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto end = std::remove_if(m_connections.begin(), m_connections.end(), [&](const auto& c) {
        return c.username == username && c.mask != keepMask;
    });
    const int dropped = static_cast<int>(m_connections.end() - end);
    m_connections.erase(end, m_connections.end());
    return dropped;
}

std::vector<Connection> ServiceState::Connections() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

std::string ServiceState::IssueSmsCode(const std::string& phone) {
    std::random_device random;
    // 100000 plus a value from 0 to 899999 always gives six digits, from 100000 to 999999.
    const std::string code = std::to_string(100000 + random() % 900000);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_smsCodes) {
        if (entry.first == phone) {
            entry.second = code;
            return code;
        }
    }
    m_smsCodes.emplace_back(phone, code);
    return code;
}

std::string ServiceState::SmsCode(const std::string& phone) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : m_smsCodes) {
        if (entry.first == phone)
            return entry.second;
    }
    return std::string();
}

std::string ServiceState::NewTradeNo() {
    std::lock_guard<std::mutex> lock(m_mutex);
    char text[32];
    // The counter starts at 1, so the first number is "D00000001". Beyond eight digits the number
    // simply grows longer.
    std::snprintf(text, sizeof(text), "D%08d", m_nextTrade++);
    return text;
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
