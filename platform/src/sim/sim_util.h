// Small helpers shared by the simulations.
#pragma once

#include <cstdint>
#include <string>

#include "platform/errors.h"
#include "platform/types.h"

namespace plat {
namespace simutil {

// The simulation's own state could not be read or written.
constexpr DWORD kErrorInternal = kErrorInternalError;

std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);

// Lower case for case-insensitive names.
std::wstring LowerW(std::wstring text);
std::string LowerA(std::string text);

// A program path ('\' or '/') as a path of this system.
std::string NativePath(const std::wstring& path);

// Dotted IPv4 text to the network-order value inet_addr gives; false when the
// text is not exactly four decimal numbers 0-255.
bool ParseIPv4(const std::string& text, uint32_t* networkOrder);
std::string FormatIPv4(uint32_t networkOrder);

// SHA-256 of a secret, as hex: the state folder never holds secrets in clear.
std::string SecretHash(const std::wstring& secret);

// Sleeps, scaled by the configured time scale.
void ScaledSleep(DWORD milliseconds);

// Wall-clock milliseconds (for the records of the state folder).
int64_t NowMs();

// Hex text of bytes, upper case.
std::string HexUpper(const unsigned char* data, size_t size);

}  // namespace simutil
}  // namespace plat
