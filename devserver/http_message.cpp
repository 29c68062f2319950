/*
 * Implements the request and reply helpers: header lookup by case-insensitive name, and JSON or
 * text replies, with ServiceReply wrapping a code, a message and an optional data value in the
 * service's frame before writing it through HttpReply::Json.
 */
#include "devserver/http_message.h"

#include <json/json.h>

#include <algorithm>

namespace devserver {

bool SameHeaderName(const std::string& a, const std::string& b) {
    // Only ASCII capitals are lowered, so "Content-Type" matches "content-type", but bytes above
    // 127 must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

std::string HttpRequest::Header(const std::string& name) const {
    // The first header with a matching name wins; a repeated header's later values are never
    // returned.
    for (const auto& [key, value] : headers) {
        if (SameHeaderName(key, name))
            return value;
    }
    return "";
}

bool HttpRequest::HasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return SameHeaderName(h.first, name); });
}

HttpReply HttpReply::Json(const Json::Value& value, int status) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = false;  // non-ASCII as \uXXXX, as the service writes it
    HttpReply reply;
    reply.status = status;
    reply.body = Json::writeString(builder, value);
    return reply;
}

HttpReply HttpReply::Text(std::string text, std::string contentType, int status) {
    HttpReply reply;
    reply.status = status;
    reply.contentType = std::move(contentType);
    reply.body = std::move(text);
    return reply;
}

// Without data the reply has no "data" key at all, which is how the notice endpoint signals that
// no notice is in force.
HttpReply ServiceReply(int code, const std::string& msg) {
    Json::Value root(Json::objectValue);
    root["code"] = code;
    root["msg"] = msg;
    return HttpReply::Json(root);
}

HttpReply ServiceReply(int code, const std::string& msg, const Json::Value& data) {
    Json::Value root(Json::objectValue);
    root["code"] = code;
    root["msg"] = msg;
    root["data"] = data;
    return HttpReply::Json(root);
}

}  // namespace devserver
