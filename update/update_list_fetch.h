// Fetching the update list over HTTPS, with the contract of the service's page fetch (ApiGet):
// only status 200 with a body succeeds; a failure logs the time taken and the address with
// the error, sets the error text to the address followed by the step's text, and sends an
// error report with code 134.
#pragma once

#include <functional>
#include <string>

#include "kit/sstring.h"

// The reply is the body decoded from UTF-8 (up to a zero byte). The list is bounded in size
// and time (update_source.h); `cancelled`, when set, is asked between the transfer's waits and
// ends it (the program quits).
bool FetchUpdateList(const SOUI::SStringW& url, std::wstring& reply, SOUI::SStringW& error,
                     const std::function<bool()>& cancelled = {});
