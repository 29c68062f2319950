// The calling thread's scheduling priority, for tests of work that yields to other threads.
#pragma once

namespace testsupport {

// The calling thread's priority: its nice value on Linux (higher yields more), its priority
// level on Windows (lower yields more).
int ThreadPriority();

// Whether a thread of priority `p` yields to one of priority `normal`.
bool YieldsTo(int p, int normal);

}  // namespace testsupport
