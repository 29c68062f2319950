// A GET over the platform's TLS client (as the update check makes it), trusting only the CA in
// a given PEM file, for tests.
#pragma once

#include <string>

#include "platform/inet.h"

namespace devtest {

struct Fetched {
    plat::DWORD error = 0;  // of the first step that failed
    plat::DWORD status = 0;
    std::string body;
};

inline Fetched FetchTrusting(const std::wstring& url, const std::wstring& caFile) {
    Fetched out;
    plat::inet::Session session;
    if ((out.error = session.Open(L"devserver test")) != 0)
        return out;
    session.SetCaFile(caFile);
    plat::inet::UrlHandle handle;
    if ((out.error = handle.Open(session, url, plat::inet::kFlagReload)) != 0)
        return out;
    if ((out.error = handle.QueryStatusCode(&out.status)) != 0)
        return out;
    char chunk[4096];
    for (;;) {
        plat::DWORD got = 0;
        if ((out.error = handle.Read(chunk, sizeof chunk, &got)) != 0 || got == 0)
            return out;
        out.body.append(chunk, got);
    }
}

}  // namespace devtest
