/*
 * Maps a libcurl result code to the Windows HTTP error number the request layer reports. Several
 * curl codes share one number: receive, send, empty-reply and partial-transfer failures all become
 * a connection error, and every listed TLS or certificate failure becomes a secure failure.
 * CURLE_OK maps to 0, and any code not listed falls to kErrorInternal, for which Request::Perform
 * appends curl's own message text.
 */
#include "platform/src/http/curl_errors.h"

#include "platform/errors.h"
#include "platform/http.h"

namespace plat::http {

DWORD WinHttpErrorFromCurl(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return 0;
        case CURLE_OPERATION_TIMEDOUT:
            return kHttpTimeout;
        case CURLE_URL_MALFORMAT:
            return kHttpInvalidUrl;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return kHttpUnrecognizedScheme;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return kHttpNameNotResolved;
        case CURLE_COULDNT_CONNECT:
            return kHttpCannotConnect;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return kHttpConnectionError;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_BAD_CONTENT_ENCODING:
            return kHttpInvalidServerResponse;
        case CURLE_TOO_MANY_REDIRECTS:
            // Maps to the redirect-failed number, which Request's Describe gives its own text.
            return kErrorRedirectFailed;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
            return kHttpSecureFailure;
        case CURLE_OUT_OF_MEMORY:
            return kErrorNotEnoughMemory;
        default:
            return kErrorInternal;
    }
}

}  // namespace plat::http
