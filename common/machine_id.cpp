/*
 * Builds the machine identity by formatting the feature word and the adapter address, hashing the
 * ANSI bytes with MD5 and widening the hexadecimal digest.
 */
#include "common/machine_id.h"

#include <string>

#include "common/machine_info.h"
#include "common/md5.h"
#include "common/text_convert.h"
#include "platform/format.h"

SOUI::SStringW MakeMachineIdText(plat::DWORD cpuidFeatures, const SOUI::SStringW& mac) {
    const std::wstring text = plat::FormatW(L"%u%s", cpuidFeatures, mac.str());
    const std::string digest = MD5(WideToAnsi(text)).toString();
    return SOUI::SStringW(std::wstring(digest.begin(), digest.end()));
}

MachineIdentity ComputeMachineIdentity() {
    MachineIdentity identity;
    SOUI::SStringW mac;
    // A failure is only recorded in the flags. The identity is composed from whatever the inputs
    // hold.
    identity.adapterFailed = !GetMacAddress(mac);
    const plat::DWORD features = GetCpuidFeatures();
    identity.cpuidFailed = features == 0;
    identity.id = MakeMachineIdText(features, mac);
    return identity;
}
