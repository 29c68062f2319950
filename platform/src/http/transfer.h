// One HTTP exchange with WinHTTP-style time-outs, an overall deadline and a bounded reply: the
// engine behind plat::http::Request (libcurl here, WinHTTP on Windows). It throws nothing and
// ends early, with kHttpOperationCancelled, while the program stops its transfers.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace plat::http::detail {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct TransferSpec {
    std::string method;  // "GET", "POST", ...
    std::string url;
    HeaderList headers;  // in the order they were set
    bool hasBody = false;
    std::string body;
    // Milliseconds of the scaled clock; <= 0 means no limit.
    long resolveMs = 0;
    long connectMs = 0;
    long sendMs = 0;
    long receiveMs = 0;
    long deadlineMs = 0;    // the whole exchange; <= 0 means none
    size_t replyLimit = 0;  // most body bytes of a response
};

struct TransferResult {
    DWORD error = 0;       // WinHTTP number, 0 on success
    std::string curlText;  // curl's own words for an error without a WinHTTP number
    long status = 0;
    std::string body;
    HeaderList headers;  // of the final response
};

// 0 for an http:// or https:// URL; 12006 for another scheme, 12005 when it does not parse.
DWORD CheckUrl(const std::string& url);

TransferResult RunTransfer(const TransferSpec& spec);

}  // namespace plat::http::detail
