// The update host over TLS: the update list, plain files and ZIP archives, served on
// 127.0.0.1 from two listeners (the update host and its fallback) with the certificate a test
// hands in. Contents and faults are scripted per path.
//
//   devserver::UpdateHost host({certChainPem, keyPem});
//   host.Start();
//   host.Put("/autoupdate.xml", listXml);
//   host.Put("/files/bin/core.dll", bytes);
//   host.SetFault("/files/bin/core.dll", devserver::UpdateFault::Truncate(100));
//   ... client downloads from "https://" + host.HostOf(devserver::kSiteUpdate) ...
//   host.Log().To("/autoupdate.xml");
//
// Every reply closes its connection. A path without content gets 404.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devserver/http_message.h"
#include "devserver/request_log.h"

namespace devserver {

inline constexpr char kSiteUpdate[] = "update";
inline constexpr char kSiteUpdateFallback[] = "update-fallback";
// Where a client asks for the update list.
inline constexpr char kUpdateListPath[] = "/autoupdate.xml";

// A file of an update list: its path under the list's files address and its MD5 (hex).
struct UpdateListFile {
    std::string path;
    std::string md5;
};

// The update list the client reads: the files' address `filesUrl`, then each file.
std::string UpdateListXml(const std::string& filesUrl, const std::vector<UpdateListFile>& files);

struct UpdateHostOptions {
    std::string certChainPem;  // the server's certificate, then its issuers
    std::string keyPem;        // the server's private key
};

// Scripted misbehaviour of a path.
struct UpdateFault {
    std::optional<int> status;              // this status with a short text body instead
    std::optional<std::string> location;    // a redirect there (status 302 unless set)
    std::optional<size_t> truncateAfter;    // the whole Content-Length, then only so many bytes
    bool noLength = false;                  // no Content-Length: the body ends at the close
    uint32_t delayMs = 0;                   // wait before the reply, scaled milliseconds
    std::optional<size_t> stallAfter;       // pause this long after so many body bytes...
    uint32_t stallMs = 0;                   // ...in scaled milliseconds
    bool drop = false;                      // close without a reply (after the delay)
    std::optional<uint64_t> declareLength;  // this Content-Length whatever the body
    bool endless = false;                   // after the body, filler bytes until the client goes
    uint32_t trickleMs = 0;                 // the body one byte at a time, this far apart (scaled)
    int times = -1;                         // requests it applies to; <= 0 until cleared
    std::string site;                       // "" = both listeners

    static UpdateFault Status(int code) {
        UpdateFault f;
        f.status = code;
        return f;
    }
    static UpdateFault Truncate(size_t bytes) {
        UpdateFault f;
        f.truncateAfter = bytes;
        return f;
    }
    static UpdateFault NoLength() {
        UpdateFault f;
        f.noLength = true;
        return f;
    }
    static UpdateFault Redirect(std::string to) {
        UpdateFault f;
        f.location = std::move(to);
        return f;
    }
    // A body that never ends, without a length unless one is declared.
    static UpdateFault Endless(std::optional<uint64_t> declared = std::nullopt) {
        UpdateFault f;
        f.endless = true;
        f.noLength = !declared;
        f.declareLength = declared;
        return f;
    }
    // The body (and, when endless, filler after it) one byte every `ms`.
    static UpdateFault Trickle(uint32_t ms, bool endless = false) {
        UpdateFault f;
        f.trickleMs = ms;
        f.endless = endless;
        return f;
    }
    static UpdateFault Stall(size_t afterBytes, uint32_t ms) {
        UpdateFault f;
        f.stallAfter = afterBytes;
        f.stallMs = ms;
        return f;
    }
};

// What goes back for one request: a head and a body, and how the body is sent.
struct UpdateReply {
    int status = 200;
    HeaderList headers;
    std::string body;
    size_t sendBytes = 0;  // body bytes actually sent
    bool sendLength = true;
    uint32_t delayMs = 0;
    std::optional<size_t> stallAfter;
    uint32_t stallMs = 0;
    bool drop = false;
    std::optional<uint64_t> declareLength;
    bool endless = false;
    uint32_t trickleMs = 0;

    // The status line and headers, ending with the blank line.
    std::string Head() const;
};

class UpdateHost {
public:
    explicit UpdateHost(UpdateHostOptions options);
    ~UpdateHost();
    UpdateHost(const UpdateHost&) = delete;
    UpdateHost& operator=(const UpdateHost&) = delete;

    // Opens both listeners on ephemeral ports and starts the server thread. Throws
    // std::runtime_error (also for a certificate or key that does not load).
    void Start();
    void Stop();

    uint16_t Port(const std::string& site) const;
    // "127.0.0.1:port" of a listener.
    std::string HostOf(const std::string& site) const;

    // Content served at an exact path (both listeners).
    void Put(const std::string& path, std::string bytes);
    void Remove(const std::string& path);
    void ClearContent();

    void SetFault(const std::string& path, UpdateFault fault);
    void ClearFault(const std::string& path);
    void ClearFaults();

    // While set, the listener refuses connections.
    void SetRefusing(const std::string& site, bool refusing);

    RequestLog& Log() { return m_log; }
    const RequestLog& Log() const { return m_log; }

    // The reply to a request (the session's part; public for the listener).
    UpdateReply Answer(const HttpRequest& request);

    struct Io;

private:
    std::optional<UpdateFault> TakeFault(const std::string& site, const std::string& path);

    UpdateHostOptions m_options;
    RequestLog m_log;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_content;
    std::map<std::string, UpdateFault> m_faults;

    std::unique_ptr<Io> m_io;
    std::thread m_thread;
    bool m_running = false;
};

}  // namespace devserver
