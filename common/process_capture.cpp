/*
 * Thin wrapper over the platform capture call: any nonzero status from it yields an empty string.
 */
#include "common/process_capture.h"

#include "platform/process.h"

std::string RunProcessAndCapture(const SOUI::SStringW& program,
                                 const std::vector<std::wstring>& args) {
    std::string output;
    if (plat::RunProcessCapture(program.str(), args, &output) != 0)
        return std::string();
    return output;
}
