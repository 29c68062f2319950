#include "support/devserver_fixture.h"

#include <stdexcept>

#include "devserver/service_ini.h"

namespace testsupport {
namespace {

std::wstring Widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// The source tree: this file sits in <root>/tests/support/.
std::string SourceRoot() {
    std::string file = __FILE__;
    const std::string tail = "tests/support/devserver_fixture.cpp";
    if (file.size() >= tail.size() &&
        file.compare(file.size() - tail.size(), tail.size(), tail) == 0)
        return file.substr(0, file.size() - tail.size());
    throw std::runtime_error("devserver fixture: cannot find the source tree from " + file);
}

}  // namespace

devserver::DataSet DemoDataSet() {
    return devserver::DataSet::Load(SourceRoot() + "devserver/data/demo.json");
}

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
