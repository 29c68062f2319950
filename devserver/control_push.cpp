/*
 * Registers the push posts, each a lambda holding a reference to the Server, so the server must
 * outlive the registration. Posts that only act reply with one shared empty object, while
 * /push/state and /push/wait read the push server's counters. Bad fields throw
 * std::invalid_argument, which becomes a 400 in whoever runs the action.
 */
#include "devserver/control_push.h"

#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "devserver/hex_bytes.h"
#include "devserver/push_server.h"
#include "devserver/server.h"

namespace devserver {
namespace {

std::chrono::milliseconds PushWaitLimit(const Json::Value& body) {
    // timeout_ms is required and must be an unsigned JSON integer; a missing field is null and
    // throws.
    const Json::Value& ms = body["timeout_ms"];
    if (!ms.isUInt())
        throw std::invalid_argument("\"timeout_ms\" must be a count of milliseconds");
    return std::chrono::milliseconds(ms.asUInt());
}

Json::UInt PushWaitCount(const Json::Value& body) {
    const Json::Value& count = body["count"];
    // count is capped at INT32_MAX so the casts to int for "open" and "accepted" stay in range;
    // for example, 3000000000 throws.
    if (!count.isUInt() || count.asUInt() > static_cast<Json::UInt>(INT32_MAX))
        throw std::invalid_argument("\"count\" must be a count");
    return count.asUInt();
}

}  // namespace

void AddPushControls(const AddControl& add, Server& server) {
    // Copied into each acting lambda and returned as its reply.
    const Json::Value done(Json::objectValue);
    add("/push/binary", [&server, done](const Json::Value& body) {
        const Json::Value& bytes = body["bytes"];
        // A non-string bytes field and a string that is not hex both end as nullopt and get the
        // same error.
        const std::optional<std::string> frame =
            bytes.isString() ? FromHex(bytes.asString()) : std::nullopt;
        if (!frame)
            throw std::invalid_argument("\"bytes\" must be hex");
        server.Push().PushBinary(*frame);
        return done;
    });
    add("/push/drop", [&server, done](const Json::Value&) {
        server.Push().Drop();
        return done;
    });
    add("/push/deaf", [&server, done](const Json::Value& body) {
        if (!body["deaf"].isBool())
            throw std::invalid_argument("\"deaf\" must be true or false");
        server.Push().SetDeaf(body["deaf"].asBool());
        return done;
    });
    add("/push/state", [&server](const Json::Value&) {
        const PushServer& push = server.Push();
        Json::Value codes(Json::arrayValue);
        for (const int code : push.CloseCodes())
            codes.append(code);
        Json::Value out(Json::objectValue);
        out["close_codes"] = codes;
        out["accepted"] = push.Accepted();
        out["open"] = push.OpenConnections();
        return out;
    });
    add("/push/wait", [&server](const Json::Value& body) {
        const PushServer& push = server.Push();
        const Json::Value& what = body["what"];
        // A missing or non-string what becomes an empty name and reaches the final throw, but only
        // after count and timeout_ms have been checked, so their errors are reported first.
        const std::string name = what.isString() ? what.asString() : std::string();
        const Json::UInt count = PushWaitCount(body);
        const std::chrono::milliseconds limit = PushWaitLimit(body);
        bool ok = false;
        if (name == "received")
            ok = push.WaitForReceived(count, limit);
        else if (name == "close-codes")
            ok = push.WaitForCloseCodes(count, limit);
        else if (name == "open")
            ok = push.WaitForOpen(static_cast<int>(count), limit);
        else if (name == "accepted")
            ok = push.WaitForAccepted(static_cast<int>(count), limit);
        else
            throw std::invalid_argument(
                "\"what\" must name received, close-codes, open or "
                "accepted");
        Json::Value out(Json::objectValue);
        out["ok"] = ok;
        return out;
    });
}

}  // namespace devserver
