/*
 * Reads /proc/self/cmdline, where the arguments are separated by NUL bytes, splits it at each NUL
 * and converts every argument from UTF-8.
 */
#include "support/own_arguments.h"

#include <fstream>

#include "platform/text.h"

namespace testsupport {

std::vector<std::wstring> OwnArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::wstring> args;
    std::string arg;
    while (std::getline(in, arg, '\0'))
        args.push_back(plat::Utf8ToWide(arg));
    return args;
}

}  // namespace testsupport
