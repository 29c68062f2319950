/*
 * Opens libcurl through SharedLibrary, resolves each call the HTTP code uses into a CurlApi table,
 * then runs curl's global set-up for that loaded copy. ProcessCurl keeps the single process-wide
 * copy in a function-local static: the first call to Curl() or CurlLoadError() loads it, and later
 * calls reuse it. C++ static initialisation makes concurrent first calls wait for that one load.
 * Any failure is stored as text in m_error, which also makes Api() null.
 */
#include "platform/src/http/curl_library.h"

#include "platform/src/posix/shared_library.h"

namespace plat::http {
namespace {

constexpr char kCurlFile[] = "libcurl.so.4";

const CurlLibrary& ProcessCurl() {
    static const CurlLibrary library(kCurlFile);
    return library;
}

}  // namespace

CurlLibrary::CurlLibrary(const std::string& file) {
    // Never closed: see the header.
    SharedLibrary library(file);
    // Every name is resolved before Ok() is checked, so one check covers all the calls.
    auto resolve = [&](auto& call, const char* name) { library.Resolve(call, name); };
    resolve(m_api.global_init, "curl_global_init");
    resolve(m_api.easy_init, "curl_easy_init");
    resolve(m_api.easy_cleanup, "curl_easy_cleanup");
    resolve(m_api.easy_setopt, "curl_easy_setopt");
    resolve(m_api.easy_getinfo, "curl_easy_getinfo");
    resolve(m_api.easy_strerror, "curl_easy_strerror");
    resolve(m_api.multi_init, "curl_multi_init");
    resolve(m_api.multi_cleanup, "curl_multi_cleanup");
    resolve(m_api.multi_add_handle, "curl_multi_add_handle");
    resolve(m_api.multi_remove_handle, "curl_multi_remove_handle");
    resolve(m_api.multi_perform, "curl_multi_perform");
    resolve(m_api.multi_poll, "curl_multi_poll");
    resolve(m_api.multi_wakeup, "curl_multi_wakeup");
    resolve(m_api.multi_info_read, "curl_multi_info_read");
    resolve(m_api.slist_append, "curl_slist_append");
    resolve(m_api.slist_free_all, "curl_slist_free_all");
    resolve(m_api.url, "curl_url");
    resolve(m_api.url_set, "curl_url_set");
    resolve(m_api.url_get, "curl_url_get");
    resolve(m_api.url_cleanup, "curl_url_cleanup");
    resolve(m_api.free, "curl_free");
    if (!library.Ok()) {
        m_error = library.Error();
        return;
    }
    // curl counts its global set-ups, so each opened copy may make its own.
    const CURLcode code = m_api.global_init(CURL_GLOBAL_DEFAULT);
    // The message names the file and gives curl's own text for the code.
    if (code != CURLE_OK)
        m_error = "cannot set up " + file + ": " + m_api.easy_strerror(code);
}

const CurlApi* Curl() {
    return ProcessCurl().Api();
}

const std::string& CurlLoadError() {
    return ProcessCurl().Error();
}

}  // namespace plat::http
