// The commands of platform-simctl: one table per area of the simulated system.
#pragma once

#include <string>
#include <vector>

namespace simctl {

using Args = std::vector<std::string>;

struct Command {
    const char* area;
    const char* verb;
    const char* usage;  // arguments after the verb
    int (*run)(const Args& args);
};

// A bad use of a command: main prints the usage line.
struct UsageError {};

// Argument helpers; each throws UsageError on bad input.
const std::string& Arg(const Args& args, size_t index);
unsigned long Number(const std::string& text);  // decimal or 0x hex
bool OnOff(const std::string& text);
std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& text);

std::vector<Command> RasCommands();
std::vector<Command> NetCommands();
std::vector<Command> RegistryCommands();
std::vector<Command> ServiceCommands();
std::vector<Command> MachineCommands();

}  // namespace simctl
