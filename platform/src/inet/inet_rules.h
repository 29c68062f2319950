// Rules of the download handles shared by their libcurl and WinHTTP engines.
#pragma once

#include <string>

#include "platform/types.h"

namespace plat::inet::detail {

// 0 for an https:// URL; 12006 for another scheme, 12005 for text without one.
DWORD CheckDownloadUrl(const std::string& wireUrl);

// The number of a Content-Length value; 12150 when it is no 32-bit decimal number.
DWORD ParseContentLength(const std::string& value, DWORD* length);

// Whether the short-read test hook is on.
bool ShortReadsForTest();

}  // namespace plat::inet::detail
