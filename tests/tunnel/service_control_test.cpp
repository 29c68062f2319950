// Service control over the simulated services, and the steps of the network repair.
#include <gtest/gtest.h>

#include <string>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/scm.h"
#include "platform/sim.h"
#include "tests/tunnel/tunnel_fixture.h"
#include "tunnel/service_control.h"

namespace {

namespace simscm = plat::sim::scm;
using SOUI::SStringW;

plat::sim::scm::Service Find(const std::wstring& name) {
    for (const auto& s : simscm::List()) {
        if (s.name == name)
            return s;
    }
    ADD_FAILURE() << "no service";
    return {};
}

class ServiceControl : public tunneltest::TunnelTest {};

TEST_F(ServiceControl, StartServiceIfStoppedOutcomes) {
    // Running: true, the caller's error value untouched.
    int error = 7;
    EXPECT_TRUE(StartServiceIfStopped(error, L"RasMan"));
    EXPECT_EQ(7, error);

    // Stopped: started now (-1) and set to start automatically.
    simscm::SetState(L"SstpSvc", plat::kServiceStopped);
    error = 0;
    EXPECT_TRUE(StartServiceIfStopped(error, L"SstpSvc"));
    EXPECT_EQ(-1, error);
    EXPECT_EQ(plat::kServiceRunning, Find(L"SstpSvc").state);
    EXPECT_EQ(plat::kServiceAutoStart, Find(L"SstpSvc").startType);

    // Failures carry the system's code.
    simscm::SetState(L"PolicyAgent", plat::kServiceStopped);
    simscm::FailStart(L"PolicyAgent", plat::kErrorServiceDependencyFail);
    error = 0;
    EXPECT_FALSE(StartServiceIfStopped(error, L"PolicyAgent"));
    EXPECT_EQ(1068, error);

    simscm::SetState(L"TapiSrv", plat::kServiceStopped);
    simscm::SetStartType(L"TapiSrv", plat::kServiceDisabled);
    EXPECT_FALSE(StartServiceIfStopped(error, L"TapiSrv"));
    EXPECT_EQ(1058, error);

    EXPECT_FALSE(StartServiceIfStopped(error, L"NoSuchService"));
    EXPECT_EQ(1060, error);

    simscm::DenyManager(true);
    EXPECT_FALSE(StartServiceIfStopped(error, L"RasMan"));
    EXPECT_EQ(5, error);
    simscm::DenyManager(false);
}

TEST_F(ServiceControl, AutoStartIsSetOnlyWhenNeeded) {
    ServiceInfo info;
    ASSERT_TRUE(GetServiceConfig(L"RasAuto", info));
    EXPECT_EQ(static_cast<int>(plat::kServiceDemandStart), info.startType);
    EXPECT_FALSE(info.binaryPath.IsEmpty());

    EXPECT_TRUE(SetServiceAutoStart(L"RasAuto"));
    EXPECT_EQ(plat::kServiceAutoStart, Find(L"RasAuto").startType);
    EXPECT_TRUE(SetServiceAutoStart(L"RasAuto"));  // already automatic
    EXPECT_FALSE(SetServiceAutoStart(L"NoSuchService"));
    EXPECT_FALSE(GetServiceConfig(L"NoSuchService", info));
}

// The network repair: the four services set to start automatically, then each of the six
// started when stopped.
TEST_F(ServiceControl, NetworkRepairSetsAutomaticStartAndStartsTheSixServices) {
    const std::wstring six[] = {L"eventlog", L"SstpSvc",     L"RasAuto",
                                L"RasMan",   L"PolicyAgent", L"TapiSrv"};
    for (const std::wstring& name : six)
        simscm::SetState(name, plat::kServiceStopped);
    simscm::SetStartType(L"TapiSrv", plat::kServiceDisabled);  // only the repair can start it
    simscm::FailStart(L"PolicyAgent", plat::kErrorServiceDependencyFail);

    for (const wchar_t* name : {L"TapiSrv", L"RasMan", L"RasAuto", L"SstpSvc"})
        EXPECT_TRUE(SetServiceAutoStart(name)) << name;

    for (const std::wstring& name : six) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        int error = 0;
        const bool started = StartServiceIfStopped(error, SStringW(name));
        const auto service = Find(name);
        if (name == L"PolicyAgent") {
            EXPECT_FALSE(started);
            EXPECT_EQ(1068, error);
            EXPECT_EQ(plat::kServiceStopped, service.state);
        } else {
            EXPECT_TRUE(started);
            EXPECT_EQ(-1, error);
            EXPECT_EQ(plat::kServiceRunning, service.state);
            EXPECT_EQ(plat::kServiceAutoStart, service.startType);
        }
    }

    // A second repair finds them running.
    for (const std::wstring& name : six) {
        if (name == L"PolicyAgent")
            continue;
        int error = 0;
        EXPECT_TRUE(StartServiceIfStopped(error, SStringW(name)));
        EXPECT_EQ(0, error);
    }
}

// Each call asks for the rights it uses and no more: a process without administrator rights
// (which Windows grants connect and query rights only) still reads the states and settings,
// and is refused what changes a service.
TEST_F(ServiceControl, StateAndSettingsAreReadWithoutAdministratorRights) {
    simscm::SetState(L"SstpSvc", plat::kServiceStopped);
    plat::PlatformConfig config = plat::Config();
    config.elevated = false;
    plat::SetConfig(config);

    int error = 7;
    EXPECT_TRUE(IsServiceRunning(error, L"RasMan"));
    EXPECT_FALSE(IsServiceRunning(error, L"SstpSvc"));
    EXPECT_EQ(7, error);
    ServiceInfo info;
    ASSERT_TRUE(GetServiceConfig(L"RasAuto", info));
    EXPECT_EQ(static_cast<int>(plat::kServiceDemandStart), info.startType);
    EXPECT_TRUE(RestartService(error, L"RasMan")) << "running: only its state is read";
    EXPECT_EQ(7, error);

    EXPECT_FALSE(StartServiceIfStopped(error, L"SstpSvc"));
    EXPECT_EQ(5, error);
    EXPECT_FALSE(SetServiceAutoStart(L"RasAuto"));
    EXPECT_EQ(plat::kServiceStopped, Find(L"SstpSvc").state);
    EXPECT_EQ(plat::kServiceDemandStart, Find(L"RasAuto").startType);
}

TEST_F(ServiceControl, RunningStateAndRestart) {
    int error = 0;
    EXPECT_TRUE(IsServiceRunning(error, L"RasMan"));
    simscm::SetState(L"RasMan", plat::kServiceStopped);
    EXPECT_FALSE(IsServiceRunning(error, L"RasMan"));
    EXPECT_EQ(0, error);

    EXPECT_TRUE(RestartService(error, L"RasMan"));  // stopped: started with "net start"
    EXPECT_EQ(plat::kServiceRunning, Find(L"RasMan").state);

    simscm::SetState(L"RasAuto", plat::kServiceStopped);
    EXPECT_TRUE(RestartService(error, L"RasAuto"));  // never started
    EXPECT_EQ(plat::kServiceStopped, Find(L"RasAuto").state);

    // A start that keeps failing is tried twenty times.
    simscm::SetState(L"PolicyAgent", plat::kServiceStopped);
    simscm::FailStart(L"PolicyAgent", 1068);
    EXPECT_TRUE(RestartService(error, L"PolicyAgent"));
    int starts = 0;
    for (const auto& record : plat::sim::commands::Log()) {
        starts += record.argv.size() == 3 && record.argv[1] == L"start" &&
                  record.argv[2] == L"PolicyAgent";
    }
    EXPECT_EQ(20, starts);
}

}  // namespace
