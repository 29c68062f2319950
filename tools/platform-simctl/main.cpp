// platform-simctl: looks at and changes the simulated system in a state folder,
// for manual runs and for tests that need a second process.
//   platform-simctl [--dir STATE_FOLDER] AREA VERB [ARGS...]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/text.h"
#include "tools/platform-simctl/simctl_command.h"

namespace simctl {

const std::string& Arg(const Args& args, size_t index) {
    if (index >= args.size())
        throw UsageError();
    return args[index];
}

// The '-' check is needed because strtoul accepts a minus sign and negates the value. Empty text
// is refused because it would otherwise come out as 0. Base 0 reads decimal, 0x as hex and a
// leading 0 as octal.
unsigned long Number(const std::string& text) {
    if (text.empty() || text[0] == '-')
        throw UsageError();
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    // The upper bound matters where unsigned long is 64 bits wide.
    if (*end != '\0' || value > 0xFFFFFFFFul)
        throw UsageError();
    return value;
}

bool OnOff(const std::string& text) {
    if (text == "on")
        return true;
    if (text == "off")
        return false;
    throw UsageError();
}

std::wstring Wide(const std::string& text) {
    return plat::Utf8ToWide(text);
}

std::string Narrow(const std::wstring& text) {
    return plat::WideToUtf8(text);
}

}  // namespace simctl

namespace {

std::vector<simctl::Command> AllCommands() {
    std::vector<simctl::Command> all;
    for (auto table : {simctl::RasCommands, simctl::NetCommands, simctl::RegistryCommands,
                       simctl::ServiceCommands, simctl::MachineCommands}) {
        for (const simctl::Command& command : table())
            all.push_back(command);
    }
    return all;
}

void PrintUsage(const std::vector<simctl::Command>& commands) {
    std::fprintf(stderr, "usage: platform-simctl [--dir STATE_FOLDER] AREA VERB [ARGS...]\n");
    for (const simctl::Command& c : commands) {
        std::fprintf(stderr, "  %s %s %s\n", c.area, c.verb, c.usage);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // --dir is recognized only as the first word, and the changed folder is set before any command
    // runs.
    if (args.size() >= 2 && args[0] == "--dir") {
        plat::PlatformConfig config = plat::Config();
        config.simDir = args[1];
        plat::SetConfig(config);
        args.erase(args.begin(), args.begin() + 2);
    }
    const std::vector<simctl::Command> commands = AllCommands();
    if (args.empty()) {
        PrintUsage(commands);
        return 2;
    }
    // The tables are joined in a fixed order, and the first matching command wins.
    for (const simctl::Command& c : commands) {
        // A command with an empty verb matches on its area alone and takes every word after the
        // area; any other command also needs the second word to equal its verb.
        const bool oneWord = std::strcmp(c.verb, "") == 0;
        if (args[0] != c.area || (!oneWord && (args.size() < 2 || args[1] != c.verb)))
            continue;
        const simctl::Args rest(args.begin() + (oneWord ? 1 : 2), args.end());
        try {
            // Only UsageError is caught here; the command's exit code is returned as it is.
            return c.run(rest);
        } catch (const simctl::UsageError&) {
            std::fprintf(stderr, "usage: platform-simctl %s %s %s\n", c.area, c.verb, c.usage);
            return 2;
        }
    }
    // An unknown area or verb prints the full list of commands.
    PrintUsage(commands);
    return 2;
}
