// The processor time the calling thread has used, for tests of idle loops.
#pragma once

namespace testsupport {

// User and system time of the calling thread, in milliseconds.
double ThreadCpuMs();

}  // namespace testsupport
