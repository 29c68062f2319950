// libcurl opened on first use instead of at program start: the client's first window needs
// none of it, and loading it with its TLS, Kerberos, LDAP and SSH libraries at exec costs
// milliseconds of every start. The library stays loaded for the life of the process, since
// transfers on threads left to finish may still run in it.
//
//   const plat::http::CurlApi* curl = plat::http::Curl();
//   if (!curl) return Fail(plat::http::CurlLoadError());
//   CURL* easy = curl->easy_init();
#pragma once

#include <curl/curl.h>

#include <string>

namespace plat::http {

// The libcurl calls the HTTP engines make, resolved from the opened library.
struct CurlApi {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_free) free = nullptr;
};

// One opened copy of a libcurl file with its calls resolved and curl's global set-up done.
class CurlLibrary {
public:
    // The file name as the dynamic loader takes it ("libcurl.so.4" or a path).
    explicit CurlLibrary(const std::string& file);
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    // Null when the file could not be opened, lacks a call or failed its global set-up.
    const CurlApi* Api() const { return m_error.empty() ? &m_api : nullptr; }
    // Why Api() is null: names the file and the loader's or curl's reason.
    const std::string& Error() const { return m_error; }

private:
    CurlApi m_api;
    std::string m_error;
};

// The process's libcurl, loaded on the first call (several threads may make it at once);
// null when it cannot be loaded, and CurlLoadError() then says why.
const CurlApi* Curl();
const std::string& CurlLoadError();

}  // namespace plat::http
