/*
 * Registers the update host's JSON posts on a control site. Each post is a lambda that reads the
 * body, calls one UpdateHost method, and answers with an empty object or a result. Text and Bytes
 * check fields and throw std::invalid_argument on a bad one. FaultFrom builds an UpdateFault from
 * whichever keys are present. Content too large for one post is gathered per path in a shared
 * Pieces map until a piece without "more" arrives, and is then handed to Put.
 */
#include "devserver/update_control_posts.h"

#include <json/json.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "devserver/hex_bytes.h"
#include "devserver/request_log.h"

namespace devserver {
namespace {

// A missing key reads as a null value, which also fails isString, so an absent field throws just
// as a wrong type does.
std::string Text(const Json::Value& body, const char* key) {
    const Json::Value& v = body[key];
    if (!v.isString())
        throw std::invalid_argument(std::string("\"") + key + "\" must be a string");
    return v.asString();
}

// A value that is not a string never reaches FromHex; both that and a FromHex failure throw with
// `what` in the message.
std::string Bytes(const Json::Value& hex, const char* what) {
    const std::optional<std::string> bytes =
        hex.isString() ? FromHex(hex.asString()) : std::nullopt;
    if (!bytes)
        throw std::invalid_argument(std::string("\"") + what + "\" must be hex");
    return *bytes;
}

// Absent keys keep the UpdateFault defaults, so {"path":"/a","truncate_after":100} gives a fault
// that only truncates. "times" defaults to -1, which TakeFault never counts down, so such a fault
// lasts until cleared.
UpdateFault FaultFrom(const Json::Value& body) {
    UpdateFault fault;
    if (body.isMember("status"))
        fault.status = body["status"].asInt();
    if (body.isMember("location"))
        fault.location = Text(body, "location");
    if (body.isMember("truncate_after"))
        fault.truncateAfter = body["truncate_after"].asUInt64();
    fault.noLength = body.get("no_length", false).asBool();
    fault.delayMs = body.get("delay_ms", 0).asUInt();
    if (body.isMember("stall_after"))
        fault.stallAfter = body["stall_after"].asUInt64();
    fault.stallMs = body.get("stall_ms", 0).asUInt();
    fault.drop = body.get("drop", false).asBool();
    if (body.isMember("declare_length"))
        fault.declareLength = body["declare_length"].asUInt64();
    fault.endless = body.get("endless", false).asBool();
    fault.trickleMs = body.get("trickle_ms", 0).asUInt();
    fault.times = body.get("times", -1).asInt();
    fault.site = body.get("site", "").asString();
    return fault;
}

// Shared through a shared_ptr held by the put lambda, so it lives as long as that handler; the
// mutex guards byPath across put calls.
struct Pieces {
    std::mutex lock;
    std::map<std::string, std::string> byPath;  // the pieces of a content so far
};

Json::Value IdentityJson(const TlsIdentity& identity) {
    Json::Value out(Json::objectValue);
    out["ca"] = identity.caPem;
    out["cert"] = identity.certPem;
    out["key"] = identity.keyPem;
    return out;
}

Json::Value LogJson(const std::vector<LoggedRequest>& entries) {
    Json::Value requests(Json::arrayValue);
    for (const LoggedRequest& entry : entries)
        requests.append(LoggedRequestJson(entry));
    Json::Value out(Json::objectValue);
    out["requests"] = requests;
    return out;
}

}  // namespace

void AddUpdateHostPosts(ControlSite& site, UpdateHost& host, const TlsIdentity& identity) {
    // The empty object returned by posts without a result; each lambda holds its own copy.
    const Json::Value done(Json::objectValue);
    site.AddPost("/update/hosts", [&host, &identity](const Json::Value&) {
        Json::Value out = IdentityJson(identity);
        out["update"] = host.HostOf(kSiteUpdate);
        out["update_fallback"] = host.HostOf(kSiteUpdateFallback);
        return out;
    });
    // A content larger than a post takes comes in pieces: each but the last with "more".
    auto pieces = std::make_shared<Pieces>();
    site.AddPost("/update/put", [&host, pieces, done](const Json::Value& body) {
        // Path and hex are checked before the lock, so a bad piece throws without touching what is
        // already gathered.
        const std::string path = Text(body, "path");
        std::string bytes = Bytes(body["bytes"], "bytes");
        std::lock_guard<std::mutex> guard(pieces->lock);
        std::string& held = pieces->byPath[path];
        held += bytes;
        // A single post without "more" is stored at once. Otherwise, for example, pieces "ab"
        // (more), "cd" (more), "ef" store "abcdef". Erasing the entry lets the next put to that
        // path start empty.
        if (!body.get("more", false).asBool()) {
            host.Put(path, std::move(held));
            pieces->byPath.erase(path);
        }
        return done;
    });
    site.AddPost("/update/remove", [&host, done](const Json::Value& body) {
        host.Remove(Text(body, "path"));
        return done;
    });
    site.AddPost("/update/clear", [&host, done](const Json::Value&) {
        host.ClearContent();
        return done;
    });
    site.AddPost("/update/list", [&host, done](const Json::Value& body) {
        std::vector<UpdateListFile> listed;
        // A missing "files" is null and iterates as empty, which yields a list with no files.
        for (const Json::Value& file : body["files"]) {
            if (!file.isArray() || file.size() != 2 || !file[0].isString() || !file[1].isString())
                throw std::invalid_argument("a file is no [path, md5] pair");
            listed.push_back({file[0].asString(), file[1].asString()});
        }
        // The files address uses the update listener's current port, so this post needs a started
        // host; HostOf throws before Start.
        host.Put(kUpdateListPath,
                 UpdateListXml("https://" + host.HostOf(kSiteUpdate) + "/files/", listed));
        return done;
    });
    site.AddPost("/update/fault", [&host, done](const Json::Value& body) {
        host.SetFault(Text(body, "path"), FaultFrom(body));
        return done;
    });
    site.AddPost("/update/fault/clear", [&host, done](const Json::Value& body) {
        // With "path", only that path's fault goes; without it, every fault does.
        if (body.isMember("path"))
            host.ClearFault(Text(body, "path"));
        else
            host.ClearFaults();
        return done;
    });
    site.AddPost("/update/refusing", [&host, done](const Json::Value& body) {
        // A missing "refusing" reads as false, which reopens the listener.
        host.SetRefusing(Text(body, "site"), body["refusing"].asBool());
        return done;
    });
    site.AddPost("/update/log", [&host](const Json::Value& body) {
        // "path" limits the answer to requests for that path.
        return LogJson(body.isMember("path") ? host.Log().To(Text(body, "path"))
                                             : host.Log().All());
    });
    site.AddPost("/update/log/clear", [&host, done](const Json::Value&) {
        host.Log().Clear();
        return done;
    });
    site.AddPost("/update/log/wait", [&host](const Json::Value& body) {
        Json::Value out(Json::objectValue);
        // Missing "count" or "timeout_ms" become 0; "ok" is WaitFor's result.
        out["ok"] = host.Log().WaitFor(Text(body, "path"), body["count"].asUInt(),
                                       std::chrono::milliseconds(body["timeout_ms"].asUInt()));
        return out;
    });
    site.AddPost("/update/identity", [](const Json::Value& body) {
        // Makes a new identity named by "ca_name"; it is not the one the host serves.
        return IdentityJson(MakeTlsIdentity(Text(body, "ca_name")));
    });
}

}  // namespace devserver
