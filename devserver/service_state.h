// The service's state behind the endpoints: the data set, the log-in sessions and what the
// client reported. Shared by every site of a server; all calls are thread-safe.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devserver/data_set.h"
#include "devserver/field_codec.h"

namespace devserver {

// One report received at /api/error/error-report.
struct ErrorReport {
    std::string username;       // unscrambled ("" when the field was empty or not scrambled)
    std::string usernameField;  // as sent
    int errorCode = 0;
    std::string errorMsg;
    std::string memo;
    std::string appVersion;
    std::string token;
    std::string mask;
};

// A tunnel the client reported at /api/connecting/connecting, until its stop.
struct Connection {
    std::string token;
    std::string username;
    std::string mask;  // machine id of the reporting client
    int serverId = 0;
    std::string connectIp;
    std::string proxyMode;
    std::string region;  // as UTF-8 text (the client sends \u escapes)
    std::string city;
    std::string isp;
};

struct Session {
    std::string token;
    std::string username;
    std::string device;  // machine id the log-in came from
};

class ServiceState {
public:
    ServiceState(DataSet data, std::string fieldKey);

    const FieldCodec& Codec() const { return m_codec; }

    // A copy of the data set as it is now.
    DataSet Data() const;
    // Changes the data set under the lock.
    void UpdateData(const std::function<void(DataSet&)>& change);

    // A new session for an account; returns its token (32 lower-case hex digits).
    std::string OpenSession(const std::string& username, const std::string& device);
    std::optional<Session> FindSession(const std::string& token) const;
    void CloseSession(const std::string& token);

    // Connections: one per session; a new report replaces the session's earlier one.
    void StartConnection(Connection connection);
    // Removes the session's connection; false when it had none.
    bool StopConnection(const std::string& token);
    // Removes the connections of an account from other machines; returns how many.
    int DropOtherConnections(const std::string& username, const std::string& keepMask);
    std::vector<Connection> Connections() const;

    // A new six-digit SMS code for a phone number (replacing an earlier one).
    std::string IssueSmsCode(const std::string& phone);
    // The last code issued for the number ("" when none).
    std::string SmsCode(const std::string& phone) const;

    // A new trade number, unique within this server.
    std::string NewTradeNo();

    void AddErrorReport(ErrorReport report);
    std::vector<ErrorReport> ErrorReports() const;
    void ClearErrorReports();

private:
    mutable std::mutex m_mutex;
    DataSet m_data;
    FieldCodec m_codec;
    std::vector<Session> m_sessions;
    std::vector<Connection> m_connections;
    std::vector<std::pair<std::string, std::string>> m_smsCodes;  // phone, code
    int m_nextTrade = 1;
    std::vector<ErrorReport> m_reports;
};

}  // namespace devserver
