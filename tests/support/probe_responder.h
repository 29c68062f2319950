// The nodes' UDP probe responder of a test, under one name on both builds: in the test process
// on Linux (devserver/probe_responder.h), in the devserver program under Wine
// (support/probe_responder_process.h), which the test's devserver fixture runs.
#pragma once

#ifdef _WIN32
#include "support/probe_responder_process.h"
#else
#include "devserver/probe_responder.h"
#endif
