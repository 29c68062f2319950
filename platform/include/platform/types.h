// Basic Windows-shaped types of the platform layer.
#pragma once

#include <cstdint>

namespace plat {

using DWORD = uint32_t;  // never 'unsigned long': that is 64-bit here
using WORD = uint16_t;
using BYTE = uint8_t;
using HRESULT = int32_t;
using UINT = uint32_t;
using LONG = int32_t;

constexpr DWORD kInfinite = 0xFFFFFFFFu;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;

// Wait results, as the Windows wait functions return them.
constexpr DWORD kWaitObject0 = 0;
constexpr DWORD kWaitAbandoned0 = 0x80;
constexpr DWORD kWaitTimeout = 258;
constexpr DWORD kWaitFailed = 0xFFFFFFFFu;

// Code page numbers.
constexpr UINT kCpAcp = 0;
constexpr UINT kCpOemCp = 1;
constexpr UINT kCpUtf8 = 65001;

}  // namespace plat
