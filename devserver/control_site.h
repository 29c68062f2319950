// The control site of a devserver run as a program for tests in another process (tests under
// Wine): what the in-process tests do through Server's calls, as JSON posts on a listener of
// its own on 127.0.0.1. Byte strings (request bodies, unscrambled fields) travel as hex.
//
//   POST /fault          {"path", "site"?, "status"?, "delay_ms"?, "drop"?, "body"?, "raw"?,
//                         "times"?, "stream"?: {"bytes"?, "endless"?, "gap_ms"?, "piece"?}}
//   POST /fault/clear    {"path"?}                       (no path: every fault)
//   POST /refusing       {"site", "refusing"}
//   POST /log            {"path"?}                       -> {"requests": [...]}
//   POST /log/clear
//   POST /log/wait       {"path", "count", "timeout_ms"} -> {"ok"}
//   POST /unscramble     {"hex"}                         -> {"text"}
//   POST /session/open   {"user", "device"}              -> {"token"}
//   POST /session/find   {"token"}                       -> {"found", "username", "device"}
//   POST /sms-code       {"phone"}                       -> {"code"}
//   POST /stop                                           (the service's sites end for good)
//   POST /data                                           -> {"set"} (the data set's JSON, hex)
//   POST /data/set       {"set"}                         (a data set's JSON, hex, taken as is)
//   POST /push/text      {"frame"}                       (hex; to every open connection)
//   POST /push/binary    {"bytes"}                       (hex; to every open connection)
//   POST /push/received                                  -> {"frames": [...]}
//   POST /push/drop                                      (every connection cut, no close frame)
//   POST /push/deaf      {"deaf"}                        (new clients' frames go unread)
//   POST /push/state                                     -> {"close_codes", "accepted", "open"}
//   POST /push/wait      {"what", "count", "timeout_ms"} -> {"ok"}
//                        (what: "received", "close-codes", "open" or "accepted")
//   POST /connections                                    -> {"connections": [...]}
//   POST /error-reports                                  -> {"reports": [...]}
//   POST /error-reports/clear
//   POST /probe/start    {"address", "port", "mode", "delay_ms"?} -> {"id"}
//                        (mode "answer", "once", "silent" or "wrong-port"; 400 when the address
//                        cannot be bound)
//   POST /probe/counts   {"id"}                          -> {"received", "answered"}
//   POST /probe/stop     {"id"}                          -> {"received", "answered"}
//
// With the update host served (--update-host), its posts (devserver/update_control_posts.h):
//
//   POST /update/hosts                                   -> {"update", "update_fallback",
//                                                            "ca", "cert", "key"}
//   POST /update/put        {"path", "bytes", "more"?}   (bytes as hex; with "more" true a
//                                                         piece, put with the last one)
//   POST /update/remove     {"path"}
//   POST /update/clear                                   (every content)
//   POST /update/list       {"files": [[path, md5], ...]} (the update list of "/files/")
//   POST /update/fault      {"path", "status"?, "location"?, "truncate_after"?, "no_length"?,
//                            "delay_ms"?, "stall_after"?, "stall_ms"?, "drop"?, "times"?,
//                            "site"?}
//   POST /update/fault/clear {"path"?}                   (no path: every fault)
//   POST /update/refusing   {"site", "refusing"}
//   POST /update/log        {"path"?}                    -> {"requests": [...]}
//   POST /update/log/clear
//   POST /update/log/wait   {"path", "count", "timeout_ms"} -> {"ok"}
//   POST /update/identity   {"ca_name"}                  -> {"ca", "cert", "key"} (a fresh one)
//
// A bad request gets 400 with the reason as text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "devserver/control_probes.h"
#include "devserver/router.h"

namespace Json {
class Value;
}

namespace devserver {

class Server;
class HttpListener;
struct LoggedRequest;

// A logged request as the control site's replies carry it (byte strings as hex).
Json::Value LoggedRequestJson(const LoggedRequest& entry);

class ControlSite {
public:
    explicit ControlSite(Server& server);
    ~ControlSite();
    ControlSite(const ControlSite&) = delete;
    ControlSite& operator=(const ControlSite&) = delete;

    // Adds a post whose action answers a JSON body with a JSON reply (an exception is a 400).
    // Call it before Start.
    using Action = std::function<Json::Value(const Json::Value&)>;
    void AddPost(const std::string& path, Action action);

    // Listens on an ephemeral port of 127.0.0.1 and starts its thread. Throws on failure.
    void Start();
    void Stop();
    // "127.0.0.1:port"
    std::string Host() const;

private:
    struct Io;
    Server& m_server;
    Router m_router;
    ControlProbes m_probes;
    std::unique_ptr<Io> m_io;
    std::unique_ptr<HttpListener> m_listener;
    std::thread m_thread;
};

}  // namespace devserver
