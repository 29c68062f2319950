// An update test: the service double (for error reports), the update host over TLS with its
// test CA in service.ini, and a program folder. The user state and the reporter point at the
// service double while the test runs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/user_state.h"
#include "platform/inet.h"
#include "platform/thread.h"
#include "service/error_reporter.h"
#include "support/devserver_fixture.h"
#include "support/update_host_fixture.h"
#include "update_builders.h"

namespace updatetest {

class UpdateTest : public ::testing::Test {
public:
    void SetUp() override {
        m_apiHost = g_strApiHost;
        g_strApiHost = dev.ApiHostW().c_str();
        CErrorReporter::DestroyInstance();
    }

    void TearDown() override {
        CErrorReporter::DestroyInstance();
        g_strApiHost = m_apiHost;
        plat::SetTimeScale(0);
        plat::inet::SetShortReadsForTest(false);
    }

    // "https://127.0.0.1:port/files/", the base URL of the published lists.
    std::string FilesBase() const { return update.Url(devserver::kSiteUpdate, "/files/"); }

    // Serves a file under the base at its list path ('\' read as '/').
    void Serve(std::string listPath, const std::string& bytes) {
        for (char& c : listPath)
            c = c == '\\' ? '/' : c;
        update.host().Put("/files/" + listPath, bytes);
    }

    void PublishList(const std::vector<ListFile>& files) {
        update.host().Put("/autoupdate.xml", ListXml(FilesBase(), files));
    }

    // Codes of the error reports the service received, in order.
    std::vector<int> ReportCodes() const {
        std::vector<int> codes;
        for (const auto& r : dev.server().Log().To("/api/error/error-report"))
            codes.push_back(std::stoi(r.Field("error_code")));
        return codes;
    }
    std::vector<std::string> ReportMessages() const {
        std::vector<std::string> messages;
        for (const auto& r : dev.server().Log().To("/api/error/error-report"))
            messages.push_back(r.Field("error_msg"));
        return messages;
    }

    mutable testsupport::DevServer dev;
    testsupport::UpdateHostFixture update;
    ProgramFolder app;

private:
    SOUI::SStringW m_apiHost;
};

}  // namespace updatetest
