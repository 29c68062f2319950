// Service control. The services are the simulation's here and Wine's own there, so only the
// protocol is compared: error numbers and the size protocol of the configuration query.
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/scm.h"
#include "platform/text.h"
#include "tests/platform/conformance/conformance.h"

namespace {

using ScmConformance = conformance::Conformance;

// A service that exists on the system under test.
std::wstring SomeService() {
    // Picks a service that is present on each system under test: RpcSs on Windows, RasAuto
    // otherwise.
    return conformance::kWindows ? L"RpcSs" : L"RasAuto";
}

TEST_F(ScmConformance, OpenAndQueryProtocol) {
    auto& scm = plat::ServiceControl();
    plat::SC_HANDLE manager = 0;
    ASSERT_EQ(0u, scm.OpenSCManager(plat::kScManagerConnect, &manager));
    plat::SC_HANDLE service = 0;
    // An unknown name must fail with service-does-not-exist specifically, not just any error.
    EXPECT_EQ(plat::kErrorServiceDoesNotExist,
              scm.OpenService(manager, L"NoSuchServiceAtAll", plat::kServiceQueryStatus, &service));

    // Only the query rights are requested. The missing start right is what makes the StartService
    // call below fail with access-denied.
    ASSERT_EQ(0u, scm.OpenService(manager, SomeService(),
                                  plat::kServiceQueryStatus | plat::kServiceQueryConfig, &service));
    plat::ServiceStatus status;
    EXPECT_EQ(0u, scm.QueryServiceStatus(service, &status));
    EXPECT_GE(status.currentState, plat::kServiceStopped);
    // The reported state must lie between stopped and 7.
    EXPECT_LE(status.currentState, 7u);

    DWORD need = 0;
    // The first step of the size protocol: a null buffer of zero bytes gives insufficient-buffer
    // and the needed size, which must exceed the fixed record size alone.
    EXPECT_EQ(plat::kErrorInsufficientBuffer, scm.QueryServiceConfig(service, nullptr, 0, &need));
    EXPECT_GT(need, plat::kQueryServiceConfigSize);
    plat::QueryServiceConfigRecord config;
    DWORD again = 0;
    // One byte short of need still fails and reports the same need, so need is the exact size, not
    // an estimate.
    EXPECT_EQ(plat::kErrorInsufficientBuffer,
              scm.QueryServiceConfig(service, &config, need - 1, &again));
    EXPECT_EQ(need, again);
    // Exactly need bytes is enough for the query to succeed.
    ASSERT_EQ(0u, scm.QueryServiceConfig(service, &config, need, &again));
    EXPECT_FALSE(config.binaryPathName.empty());
    EXPECT_GE(config.startType, 0u);
    EXPECT_LE(config.startType, plat::kServiceDisabled);

    // Without the right to start it, a start is refused.
    EXPECT_EQ(plat::kErrorAccessDenied, scm.StartService(service));
    EXPECT_EQ(0u, scm.CloseServiceHandle(service));
    EXPECT_EQ(0u, scm.CloseServiceHandle(manager));
}

// The enumeration's size protocol: 234 with the need, then the services.
TEST_F(ScmConformance, EnumerationProtocol) {
    auto& scm = plat::ServiceControl();
    plat::SC_HANDLE manager = 0;
    ASSERT_EQ(0u, scm.OpenSCManager(plat::kScManagerEnumerateService, &manager));
    DWORD need = 0;
    // count starts at 99 so that the check below proves the failing call writes zero into it.
    DWORD count = 99;
    EXPECT_EQ(plat::kErrorMoreData,
              scm.EnumServicesStatusEx(manager, plat::kServiceWin32, plat::kServiceStateAll,
                                       nullptr, 0, &need, &count));
    EXPECT_GT(need, plat::kEnumServiceStatusProcessSize);
    EXPECT_EQ(0u, count);
    std::vector<plat::EnumServiceStatusProcess> services;
    // need, taken from the failed call, is passed both as the buffer size and as the
    // out-parameter.
    ASSERT_EQ(0u, scm.EnumServicesStatusEx(manager, plat::kServiceWin32, plat::kServiceStateAll,
                                           &services, need, &need, &count));
    ASSERT_EQ(count, services.size());
    bool found = false;
    for (const auto& s : services) {
        EXPECT_FALSE(s.serviceName.empty());
        if (s.status.currentState == plat::kServiceStopped) {
            // A stopped service runs in no process, so its process id must be 0. The service name
            // is printed if the check fails.
            EXPECT_EQ(0u, s.processId) << s.serviceName;
        }
        // Names are compared in ASCII lower case, so a difference in case alone still counts as a
        // match.
        found = found || plat::AsciiLower(s.serviceName) == plat::AsciiLower(SomeService());
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(0u, scm.CloseServiceHandle(manager));
}

}  // namespace
