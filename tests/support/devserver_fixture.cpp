#include "support/devserver_fixture.h"

#include <stdexcept>

#include "devserver/service_ini.h"

namespace testsupport {
namespace {

std::wstring Widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

}  // namespace

DevServer::DevServer(devserver::DataSet data) : m_previous(GetServiceSettings()) {
    m_server = std::make_unique<devserver::Server>(
        devserver::ServerOptions{std::move(data), m_previous.fieldKey});
    m_server->Start();
    m_settings = devserver::SettingsFor(*m_server, m_previous);
    m_iniPath = m_dir.file("service.ini");
    if (!devserver::WriteServiceIni(m_iniPath, m_settings))
        throw std::runtime_error("devserver fixture: cannot write " + m_iniPath);
    SetServiceSettings(m_settings);
}

DevServer::~DevServer() {
    m_server->Stop();
    SetServiceSettings(m_previous);
}

std::wstring DevServer::ApiHostW() const {
    return Widen(m_server->ApiHost());
}

std::wstring DevServer::BackupHostW() const {
    return Widen(m_server->BackupHost());
}

std::wstring DevServer::ApiUrl(const std::string& path) const {
    return L"http://" + ApiHostW() + Widen(path);
}

std::wstring DevServer::PublicIpUrlW() const {
    return Widen(m_server->PublicIpUrl());
}

}  // namespace testsupport

// The devserver's threads and the program's workers both turn service times into time_t with
// mktime, which re-reads the time zone each call (with TZ unset it frees and copies its zone
// name every time) under a lock inside glibc that ThreadSanitizer does not see: not a race.
extern "C" const char* __tsan_default_suppressions() {
    return "race:tzset_internal\n";
}
