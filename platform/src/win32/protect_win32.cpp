// Data protection through CryptProtectData / CryptUnprotectData (this user, no prompt).
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <dpapi.h>

#include "platform/protect.h"

namespace plat {
namespace {

std::optional<std::vector<uint8_t>> Take(DATA_BLOB* out) {
    std::vector<uint8_t> bytes(out->pbData, out->pbData + out->cbData);
    ::SecureZeroMemory(out->pbData, out->cbData);
    ::LocalFree(out->pbData);
    return bytes;
}

// Empty data still gets a valid pointer: a null one is refused as a bad parameter.
DATA_BLOB In(const std::vector<uint8_t>& bytes) {
    static BYTE none = 0;
    DATA_BLOB in;
    in.cbData = static_cast<::DWORD>(bytes.size());
    in.pbData = bytes.empty() ? &none : const_cast<BYTE*>(bytes.data());
    return in;
}

}  // namespace

std::optional<std::vector<uint8_t>> ProtectData(const std::vector<uint8_t>& plain) {
    DATA_BLOB in = In(plain);
    DATA_BLOB out{};
    if (!::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
        return std::nullopt;
    return Take(&out);
}

std::optional<std::vector<uint8_t>> UnprotectData(const std::vector<uint8_t>& blob, bool* sealAgain,
                                                  UnprotectError* error) {
    if (sealAgain)
        *sealAgain = false;  // every blob here is the system's own form
    if (error)
        *error = UnprotectError();
    DATA_BLOB in = In(blob);
    DATA_BLOB out{};
    if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                              &out)) {
        // The master key of another user, or one whose password was reset, gives the same
        // errors as changed data: only the number tells them apart.
        if (error)
            error->code = ::GetLastError();
        return std::nullopt;
    }
    return Take(&out);
}

}  // namespace plat
