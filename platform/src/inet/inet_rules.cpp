/*
 * Holds the download rules shared by the libcurl and WinHTTP engines: the https-only URL check, a
 * strict Content-Length parse, and error descriptions for the codes these handles return. It also
 * keeps a process-wide flag that tests set to make reads return fewer bytes than asked for.
 */
#include "platform/src/inet/inet_rules.h"

#include <atomic>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/inet.h"
#include "platform/text.h"

namespace plat::inet {
namespace {

// Atomic so that a test can switch it from one thread while reads on other threads check it.
std::atomic<bool> g_shortReads{false};

}  // namespace

namespace detail {

DWORD CheckDownloadUrl(const std::string& wireUrl) {
    if (AsciiLower(std::string_view(wireUrl).substr(0, 8)) == "https://")
        return 0;
    return wireUrl.find("://") == std::string::npos ? kHttpInvalidUrl : kHttpUnrecognizedScheme;
}

DWORD ParseContentLength(const std::string& value, DWORD* length) {
    // Ten digits at most keeps strtoull far from overflow, and signs, blanks and an empty value
    // are refused outright.
    if (value.empty() || value.size() > 10 ||
        value.find_first_not_of("0123456789") != std::string::npos)
        return kHttpHeaderNotFound;
    const unsigned long long n = std::strtoull(value.c_str(), nullptr, 10);
    // "4294967295" fits, while "4294967296" has ten digits but is past 32 bits, so it is refused.
    if (n > 0xFFFFFFFFull)
        return kHttpHeaderNotFound;
    *length = static_cast<DWORD>(n);
    return 0;
}

bool ShortReadsForTest() {
    return g_shortReads.load();
}

}  // namespace detail

// Text for the codes these handles produce; any other code gets the platform's general error text.
std::wstring ErrorDescription(DWORD code) {
    switch (code) {
        case kErrorOutOfHandles:
            return L"No more handles could be generated at this time";
        case kErrorInternal:
            return L"An internal error occurred";
        case kErrorIncorrectHandleState:
            return L"The requested operation cannot be carried out because the handle supplied "
                   L"is not in the correct state";
        case kErrorHttpsToHttpOnRedirect:
            return L"The application is moving from an SSL to an non-SSL connection because of "
                   L"a redirect";
        case kHttpTimeout:
            return L"The operation timed out";
        case kErrorOperationCancelled:
            return L"The operation was canceled";
        case kErrorBodyTooLarge:
            return L"The file size exceeds the limit allowed and cannot be saved";
        case kErrorRedirectFailed:
            return L"The redirection failed because either the scheme changed or all the "
                   L"attempts made to redirect failed";
        default:
            return ErrorText(code);
    }
}

void SetShortReadsForTest(bool on) {
    g_shortReads.store(on);
}

}  // namespace plat::inet
