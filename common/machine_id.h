// The machine identity: MD5 of the processor's feature word ("%u") followed by the first
// Ethernet adapter's address, as 32 lower-case hexadecimal digits.
#pragma once

#include "kit/sstring.h"
#include "platform/types.h"

struct MachineIdentity {
    SOUI::SStringW id;           // 32 lower-case hexadecimal digits
    bool adapterFailed = false;  // the adapter list could not be read (address left out)
    bool cpuidFailed = false;    // the feature word is 0
};

// The identity of the given inputs.
SOUI::SStringW MakeMachineIdText(plat::DWORD cpuidFeatures, const SOUI::SStringW& mac);

// Reads both inputs of this machine and composes the identity from what could be read.
MachineIdentity ComputeMachineIdentity();
