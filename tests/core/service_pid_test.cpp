// The process id of a service, read from the simulated service control.
#include <gtest/gtest.h>

#include "core/client_core.h"
#include "platform/scm.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "support/core_harness.h"

namespace {

using ServicePid = testsupport::CoreTest;

TEST_F(ServicePid, TheFirstServiceOfTheNameGivesItsProcess) {
    plat::sim::scm::SetProcessId(L"RasMan", 4242);
    plat::sim::scm::SetState(L"SstpSvc", plat::kServiceStopped);
    const struct {
        const wchar_t* name;
        int pid;
    } cases[] = {
        {L"RasMan", 4242},     {L"  rasman \t", 4242},  // blanks around it and case do not count
        {L"SstpSvc", 0},                                // stopped: no process
        {L"NoSuchService", 0}, {L"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::WideToUtf8(c.name));
        EXPECT_EQ(Core().FindServiceProcessId(c.name), c.pid);
    }

    plat::sim::scm::DenyManager(true);  // the services cannot be listed
    EXPECT_EQ(Core().FindServiceProcessId(L"RasMan"), -1);
    plat::sim::scm::DenyManager(false);
}

}  // namespace
