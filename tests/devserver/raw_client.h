// Plain requests to the devserver through the platform's request object, for tests.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "platform/http.h"

namespace devtest {

struct RawReply {
    plat::HRESULT hr = 0;  // of Send
    plat::DWORD code = 0;  // WinHTTP number of a failed Send
    long status = 0;
    std::string body;
};

inline RawReply Exchange(const std::wstring& method, const std::wstring& url,
                         const std::string* body) {
    plat::http::Request req;
    RawReply out;
    req.Open(method, url);
    if (body) {
        req.SetRequestHeader(L"Content-Type", L"application/x-www-form-urlencoded");
        out.hr = req.SendBytes(*body);
    } else {
        out.hr = req.Send();
    }
    if (plat::http::Failed(out.hr)) {
        out.code = req.LastError().Code();
        return out;
    }
    req.GetStatus(&out.status);
    bool empty = false;
    req.GetResponseBody(&out.body, &empty);
    return out;
}

inline RawReply Post(const std::wstring& url, const std::string& body) {
    return Exchange(L"POST", url, &body);
}

inline RawReply Get(const std::wstring& url) {
    return Exchange(L"GET", url, nullptr);
}

// The parsed value; null when the text is not JSON.
inline Json::Value ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
        return Json::Value();  // null: not JSON
    return root;
}

// A post to a control site ("127.0.0.1:port"); the reply as sent.
inline RawReply PostControl(const std::string& host, const std::string& path,
                            const std::string& json = "") {
    return Post(L"http://" + std::wstring(host.begin(), host.end()) +
                    std::wstring(path.begin(), path.end()),
                json);
}

// The JSON reply of a control post that must succeed.
inline Json::Value PostControlJson(const std::string& host, const std::string& path,
                                   const std::string& json = "") {
    const RawReply reply = PostControl(host, path, json);
    EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
    return ParseJson(reply.body);
}

}  // namespace devtest
