// The WinHTTP/WinINet error number of a libcurl result.
#pragma once

#include <curl/curl.h>

#include "platform/types.h"

namespace plat::http {

DWORD WinHttpErrorFromCurl(CURLcode code);

}  // namespace plat::http
