// platform-simctl reg ...: keys and values of the simulated registry.
#include <cstdio>

#include "platform/sim.h"
#include "tools/platform-simctl/simctl_command.h"

namespace simctl {
namespace {

namespace reg = plat::sim::registry;

// Exits 1 when the key is missing. Without a value name, prints whether the key is volatile or a
// plain key. With a value name, prints its text, and an empty text counts as a missing value, so a
// value whose text is empty also reports "no such value".
int Get(const Args& a) {
    const std::wstring key = Wide(Arg(a, 0));
    if (!reg::KeyExists(key)) {
        std::fprintf(stderr, "no such key\n");
        return 1;
    }
    if (a.size() < 2) {
        std::printf("%s\n", reg::IsVolatile(key) ? "volatile" : "key");
        return 0;
    }
    const std::wstring text = reg::GetValueText(key, Wide(a[1]));
    if (text.empty()) {
        std::fprintf(stderr, "no such value\n");
        return 1;
    }
    std::printf("%s\n", Narrow(text).c_str());
    return 0;
}

// Key and value name are read before the type is checked. "dword" parses DATA as a number, "sz"
// takes it as a wide string, and any other type throws UsageError.
int Set(const Args& a) {
    const std::wstring key = Wide(Arg(a, 0));
    const std::wstring name = Wide(Arg(a, 1));
    const std::string& type = Arg(a, 2);
    if (type == "dword") {
        reg::SetDword(key, name, static_cast<plat::DWORD>(Number(Arg(a, 3))));
    } else if (type == "sz") {
        reg::SetString(key, name, Wide(Arg(a, 3)));
    } else {
        throw UsageError();
    }
    return 0;
}

int Deny(const Args& a) {
    reg::Deny(Wide(Arg(a, 0)), OnOff(Arg(a, 1)));
    return 0;
}

int Remove(const Args& a) {
    // When RemoveKey returns false, "no such key" is reported with exit status 1.
    if (!reg::RemoveKey(Wide(Arg(a, 0)))) {
        std::fprintf(stderr, "no such key\n");
        return 1;
    }
    return 0;
}

}  // namespace

std::vector<Command> RegistryCommands() {
    return {
        {"reg", "get", "HKLM|HKCU\\KEY [VALUE]", Get},
        {"reg", "set", "HKLM|HKCU\\KEY VALUE dword|sz DATA", Set},
        {"reg", "deny", "HKLM|HKCU\\KEY on|off", Deny},
        {"reg", "remove", "HKLM|HKCU\\KEY", Remove},
    };
}

}  // namespace simctl
