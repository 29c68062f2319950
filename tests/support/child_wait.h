// Waits for a child process for a bounded real time. A child still running then is killed and
// the test fails with a message that says so, instead of waiting without end.
#pragma once

#include "platform/process.h"
#include "platform/types.h"
#include "support/real_time.h"

namespace testsupport {

// True when the child ended within `ms` of real time, with its exit code in `exitCode`.
bool FinishChild(plat::ProcessId pid, plat::DWORD* exitCode, plat::DWORD ms = kRealProcessMs);

}  // namespace testsupport
