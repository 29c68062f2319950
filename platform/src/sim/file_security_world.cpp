/*
 * Turns a path into the security file's key by lower-casing it, turning each '/' into '\' and
 * dropping trailing separators.
 */
#include "platform/src/sim/file_security_world.h"

#include "platform/src/sim/sim_util.h"

namespace plat::simsecurity {

std::string PathKey(const std::wstring& path) {
    std::string key = simutil::LowerA(simutil::ToUtf8(path));
    for (char& c : key) {
        if (c == '/')
            c = '\\';
    }
    // The size check keeps a lone "\" as it is, while "C:\" becomes "c:".
    while (key.size() > 1 && key.back() == '\\')
        key.pop_back();
    return key;
}

}  // namespace plat::simsecurity
