/*
 * Exercises the simulated service control manager through the interface plat::ServiceControl
 * returns, on the simtest::SimTest fixture. Each test first shapes the simulated services with the
 * simscm setters, then opens a manager and a service and checks the results and error codes the
 * calls return. The areas covered are the seeded services and their start types, StartService
 * results for each state, start type and injected failure, and changing the start type. They also
 * include the two-call size protocol of QueryServiceConfig and EnumServicesStatusEx, access checks
 * when not elevated, start-pending polling, stopping, and a simulated reboot.
 */
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/scm.h"
#include "platform/sim.h"
#include "tests/platform/sim_fixture.h"

namespace {

using plat::DWORD;
using plat::SC_HANDLE;
namespace simscm = plat::sim::scm;

// Every call in these tests goes through this accessor, so the tests drive the same interface the
// rest of the platform code uses.
plat::IServiceControl& Scm() {
    return plat::ServiceControl();
}

// Open manager and service with full access.
struct Opened {
    // Stays 0 when OpenSCManager fails.
    SC_HANDLE manager = 0;
    // Stays 0 when either open fails, because OpenFull never calls OpenService after a failed
    // manager open.
    SC_HANDLE service = 0;
    // The first nonzero result of the two opens, or 0 when both succeed.
    DWORD error = 0;
};

// Opens the manager with full access and then the named service with the given access. Neither
// handle is closed here; StartOutcomes closes both, while the other tests leave them open.
Opened OpenFull(const std::wstring& name, DWORD access = plat::kServiceAllAccess) {
    Opened o;
    o.error = Scm().OpenSCManager(plat::kScManagerAllAccess, &o.manager);
    if (o.error == 0)
        o.error = Scm().OpenService(o.manager, name, access, &o.service);
    return o;
}

// A failed query is recorded as a test failure, but the function still returns whatever
// currentState the record holds.
DWORD State(SC_HANDLE service) {
    plat::ServiceStatus st;
    EXPECT_EQ(0u, Scm().QueryServiceStatus(service, &st));
    return st.currentState;
}

using SimServices = simtest::SimTest;

// The simulation seeds exactly six services, all running. SstpSvc and RasAuto are demand start and
// every other one is automatic.
TEST_F(SimServices, SeededServicesRunWithTheirStartTypes) {
    const auto list = simscm::List();
    ASSERT_EQ(6u, list.size());
    for (const auto& s : list) {
        EXPECT_EQ(plat::kServiceRunning, s.state);
        const bool demand = s.name == L"SstpSvc" || s.name == L"RasAuto";
        EXPECT_EQ(demand ? plat::kServiceDemandStart : plat::kServiceAutoStart, s.startType);
    }
}

// failStart 0 injects nothing. A nonzero code is returned by StartService itself and leaves the
// service stopped, as the last two cases show.
TEST_F(SimServices, StartOutcomes) {
    struct Case {
        const char* name;
        DWORD state;
        DWORD startType;
        DWORD failStart;
        DWORD expected;
        DWORD stateAfter;
    };
    const Case cases[] = {
        {"running", plat::kServiceRunning, plat::kServiceAutoStart, 0,
         plat::kErrorServiceAlreadyRunning, plat::kServiceRunning},
        {"stopped", plat::kServiceStopped, plat::kServiceDemandStart, 0, 0, plat::kServiceRunning},
        {"disabled", plat::kServiceStopped, plat::kServiceDisabled, 0, plat::kErrorServiceDisabled,
         plat::kServiceStopped},
        {"dependency fails", plat::kServiceStopped, plat::kServiceAutoStart,
         plat::kErrorServiceDependencyFail, plat::kErrorServiceDependencyFail,
         plat::kServiceStopped},
        {"time-out", plat::kServiceStopped, plat::kServiceAutoStart,
         plat::kErrorServiceRequestTimeout, plat::kErrorServiceRequestTimeout,
         plat::kServiceStopped},
    };
    // State, start type and injected failure are all set anew for each case, so no case inherits
    // the one before it. Both handles are closed at the end of each round.
    for (const Case& c : cases) {
        simscm::SetState(L"RasMan", c.state);
        simscm::SetStartType(L"RasMan", c.startType);
        simscm::FailStart(L"RasMan", c.failStart);
        // The service is set up as "RasMan" but opened as "rasman": the test requires the lookup
        // by name to ignore case.
        const Opened o = OpenFull(L"rasman");
        ASSERT_EQ(0u, o.error) << c.name;
        EXPECT_EQ(c.expected, Scm().StartService(o.service)) << c.name;
        EXPECT_EQ(c.stateAfter, State(o.service)) << c.name;
        Scm().CloseServiceHandle(o.service);
        Scm().CloseServiceHandle(o.manager);
    }
}

TEST_F(SimServices, DisabledServiceStartsOnceSetToAutomatic) {
    simscm::SetState(L"SstpSvc", plat::kServiceStopped);
    simscm::SetStartType(L"SstpSvc", plat::kServiceDisabled);
    const Opened o = OpenFull(L"SstpSvc");
    ASSERT_EQ(0u, o.error);
    EXPECT_EQ(plat::kErrorServiceDisabled, Scm().StartService(o.service));
    // Only the start type argument changes; the other two are kServiceNoChange. Once the service
    // is automatic, the next StartService succeeds.
    EXPECT_EQ(0u, Scm().ChangeServiceConfig(o.service, plat::kServiceNoChange,
                                            plat::kServiceAutoStart, plat::kServiceNoChange));
    EXPECT_EQ(0u, Scm().StartService(o.service));
    EXPECT_EQ(plat::kServiceRunning, State(o.service));
    // 9 is not one of the start types, so the change is refused.
    EXPECT_EQ(
        plat::kErrorInvalidParameter,
        Scm().ChangeServiceConfig(o.service, plat::kServiceNoChange, 9, plat::kServiceNoChange));
}

// The first call has no buffer and a size of 0. It fails with kErrorInsufficientBuffer and writes
// the required size to need. That size is larger than the fixed record size, so the strings of the
// configuration count toward it.
TEST_F(SimServices, ConfigQuerySizeProtocol) {
    const Opened o = OpenFull(L"RasAuto");
    ASSERT_EQ(0u, o.error);
    DWORD need = 0;
    EXPECT_EQ(plat::kErrorInsufficientBuffer,
              Scm().QueryServiceConfig(o.service, nullptr, 0, &need));
    EXPECT_GT(need, plat::kQueryServiceConfigSize);
    plat::QueryServiceConfigRecord config;
    DWORD again = 0;
    // One byte short still fails and reports the same size again; exactly need bytes succeeds.
    EXPECT_EQ(plat::kErrorInsufficientBuffer,
              Scm().QueryServiceConfig(o.service, &config, need - 1, &again));
    EXPECT_EQ(need, again);
    ASSERT_EQ(0u, Scm().QueryServiceConfig(o.service, &config, need, &again));
    EXPECT_EQ(plat::kServiceDemandStart, config.startType);
    EXPECT_NE(std::wstring::npos, config.binaryPathName.find(L"svchost.exe"));
}

TEST_F(SimServices, OpenFailures) {
    SC_HANDLE manager = 0;
    ASSERT_EQ(0u, Scm().OpenSCManager(plat::kScManagerAllAccess, &manager));
    SC_HANDLE service = 0;
    EXPECT_EQ(plat::kErrorServiceDoesNotExist,
              Scm().OpenService(manager, L"NoSuchService", plat::kServiceAllAccess, &service));
    // Removing a seeded service makes it as unknown to OpenService as a name that never existed.
    simscm::Remove(L"PolicyAgent");
    EXPECT_EQ(plat::kErrorServiceDoesNotExist,
              Scm().OpenService(manager, L"PolicyAgent", plat::kServiceAllAccess, &service));

    // Without elevation, a full-access manager is refused and a connect-only one is allowed.
    // Likewise, full service access is refused while query-status access is allowed.
    SetElevated(false);
    SC_HANDLE limited = 0;
    EXPECT_EQ(plat::kErrorAccessDenied, Scm().OpenSCManager(plat::kScManagerAllAccess, &limited));
    ASSERT_EQ(0u, Scm().OpenSCManager(plat::kScManagerConnect, &limited));
    EXPECT_EQ(plat::kErrorAccessDenied,
              Scm().OpenService(limited, L"RasMan", plat::kServiceAllAccess, &service));
    ASSERT_EQ(0u, Scm().OpenService(limited, L"RasMan", plat::kServiceQueryStatus, &service));
    EXPECT_EQ(plat::kServiceRunning, State(service));
    // The handle was opened with query-status access only, so starting through it is refused even
    // though the status query works.
    EXPECT_EQ(plat::kErrorAccessDenied, Scm().StartService(service));
    SetElevated(true);

    // DenyManager refuses even the connect-only open that succeeded above.
    simscm::DenyManager(true);
    EXPECT_EQ(plat::kErrorAccessDenied, Scm().OpenSCManager(plat::kScManagerConnect, &limited));
    // A manager handle passed where a service handle belongs is reported as an invalid handle.
    EXPECT_EQ(plat::kErrorInvalidHandle, Scm().StartService(manager));
}

TEST_F(SimServices, StartPendingThenRunning) {
    simscm::SetState(L"TapiSrv", plat::kServiceStopped);
    // With 2 pending queries, the first two status queries after a start report start pending and
    // the third reports running.
    simscm::SetStartPendingQueries(L"TapiSrv", 2);
    const Opened o = OpenFull(L"TapiSrv");
    ASSERT_EQ(0u, Scm().StartService(o.service));
    EXPECT_EQ(plat::kServiceStartPending, State(o.service));
    EXPECT_EQ(plat::kServiceStartPending, State(o.service));
    EXPECT_EQ(plat::kServiceRunning, State(o.service));
    // The third query has already moved the state to running, so a second start reports already
    // running.
    EXPECT_EQ(plat::kErrorServiceAlreadyRunning, Scm().StartService(o.service));
}

TEST_F(SimServices, StopAndReboot) {
    const Opened o = OpenFull(L"RasAuto");
    plat::ServiceStatus st;
    // StopService fills st with the new state; stopping an already stopped service reports not
    // active.
    EXPECT_EQ(0u, Scm().StopService(o.service, &st));
    EXPECT_EQ(plat::kServiceStopped, st.currentState);
    EXPECT_EQ(plat::kErrorServiceNotActive, Scm().StopService(o.service, &st));
    simscm::SetState(L"RasMan", plat::kServiceStopped);
    // The handle opened before the reboot is still usable afterwards. The demand-start RasAuto
    // stays stopped, while RasMan, stopped just before, is running again because it is automatic.
    plat::sim::Reboot();
    EXPECT_EQ(plat::kServiceStopped, State(o.service));  // demand start
    const Opened rasman = OpenFull(L"RasMan");
    EXPECT_EQ(plat::kServiceRunning, State(rasman.service));  // automatic
}

}  // namespace

namespace {

TEST_F(SimServices, EnumerationListsProcessesWithTheSizeProtocol) {
    simscm::SetState(L"SstpSvc", plat::kServiceStopped);
    simscm::SetProcessId(L"RasMan", 1236);
    SC_HANDLE manager = 0;
    ASSERT_EQ(0u, Scm().OpenSCManager(plat::kScManagerConnect | plat::kScManagerEnumerateService,
                                      &manager));
    DWORD need = 0;
    // Preset to a nonzero value so the test can check that a failed call resets the count to 0.
    DWORD returned = 7;
    EXPECT_EQ(plat::kErrorMoreData,
              Scm().EnumServicesStatusEx(manager, plat::kServiceWin32, plat::kServiceStateAll,
                                         nullptr, 0, &need, &returned));
    EXPECT_EQ(0u, returned);
    // Six records and their names as UTF-16 with terminators.
    DWORD names = 0;
    // Each name counts 2 bytes per character plus 2 for its terminator; for example, "RasMan"
    // takes 2 × 7 = 14 bytes. need must exceed six fixed records plus all these name bytes.
    for (const auto& s : simscm::List())
        names += 2 * static_cast<DWORD>(s.name.size() + 1);
    EXPECT_GT(need, 6 * plat::kEnumServiceStatusProcessSize + names);

    std::vector<plat::EnumServiceStatusProcess> services;
    // One byte short fails with kErrorMoreData and adds no records to services.
    EXPECT_EQ(plat::kErrorMoreData,
              Scm().EnumServicesStatusEx(manager, plat::kServiceWin32, plat::kServiceStateAll,
                                         &services, need - 1, &need, &returned));
    EXPECT_TRUE(services.empty());
    // The required size is kept in room because the later calls overwrite need.
    const DWORD room = need;
    ASSERT_EQ(0u, Scm().EnumServicesStatusEx(manager, plat::kServiceWin32, plat::kServiceStateAll,
                                             &services, room, &need, &returned));
    ASSERT_EQ(6u, returned);
    ASSERT_EQ(6u, services.size());
    for (const auto& s : services) {
        SCOPED_TRACE(s.serviceName);
        if (s.serviceName == L"SstpSvc") {
            EXPECT_EQ(plat::kServiceStopped, s.status.currentState);
            EXPECT_EQ(0u, s.processId);
        } else {
            EXPECT_EQ(plat::kServiceRunning, s.status.currentState);
            EXPECT_NE(0u, s.processId);
            // Every running service has a nonzero process id that is a multiple of 4, like the
            // 1236 set for RasMan.
            EXPECT_EQ(0u, s.processId % 4);
        }
        if (s.serviceName == L"RasMan") {
            EXPECT_EQ(1236u, s.processId);
            EXPECT_EQ(L"Remote Access Connection Manager", s.displayName);
        }
    }

    // Only the stopped ones; a manager without the enumeration right is refused.
    ASSERT_EQ(0u, Scm().EnumServicesStatusEx(manager, plat::kServiceWin32, plat::kServiceInactive,
                                             &services, room, &need, &returned));
    ASSERT_EQ(1u, services.size());
    EXPECT_EQ(L"SstpSvc", services[0].serviceName);
    Scm().CloseServiceHandle(manager);
    // A connect-only manager lacks the enumeration right, so enumeration through it is refused.
    ASSERT_EQ(0u, Scm().OpenSCManager(plat::kScManagerConnect, &manager));
    EXPECT_EQ(plat::kErrorAccessDenied,
              Scm().EnumServicesStatusEx(manager, plat::kServiceWin32, plat::kServiceStateAll,
                                         &services, room, &need, &returned));
    Scm().CloseServiceHandle(manager);
}

}  // namespace
