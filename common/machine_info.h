// The two inputs of the machine identity: the processor's feature flags and the address of
// the first Ethernet adapter.
#pragma once

#include "kit/sstring.h"
#include "platform/types.h"

// EDX of CPUID leaf 1 (the standard feature flags); 0 when the processor cannot tell.
plat::DWORD GetCpuidFeatures();

// The first Ethernet adapter's address as 12 upper-case hexadecimal digits. False when the
// adapter list cannot be read; true without touching `mac` when no adapter is Ethernet.
bool GetMacAddress(SOUI::SStringW& mac);
