// The record of one push-channel connection and the handlers of its events. The handlers run
// on the channel's network thread; the other threads read the record through its getters, so
// every field is guarded by the record's lock.
//
// Status: "Connecting" when made, then "Open" (open handler) and "Closed" (close handler), or
// "Failed" (fail handler).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "service/push_client.h"

class connection_metadata {
public:
    using ptr = std::shared_ptr<connection_metadata>;

    connection_metadata(websocketpp::connection_hdl hdl, std::string uri);
    connection_metadata(const connection_metadata&) = delete;
    connection_metadata& operator=(const connection_metadata&) = delete;

    void on_open(PushClient* client, websocketpp::connection_hdl hdl);
    void on_fail(PushClient* client, websocketpp::connection_hdl hdl);
    void on_close(PushClient* client, websocketpp::connection_hdl hdl);
    void on_http(PushClient* client, websocketpp::connection_hdl hdl);
    // One received message. A text frame is logged and handed to the push sink; then the
    // handler waits (up to five times 1000 ms) until the taker clears g_bPushMessagePending,
    // and empties the queue. `stopping` ends that wait at once (the channel is being stopped).
    // A binary frame is kept as the hexadecimal dump of its first kPushBinaryDumpBytes bytes.
    void on_message(const plat::EventHandle& stopping, websocketpp::connection_hdl hdl,
                    PushClient::message_ptr msg);

    websocketpp::connection_hdl get_hdl() const;
    std::string get_status() const;
    std::string get_uri() const;
    std::string get_server_header() const;
    std::string get_error_reason() const;
    // The first stored message; false when none is stored.
    bool get_first_message(std::string& message) const;

private:
    std::vector<std::string> TakeMessages();

    mutable std::mutex m_mutex;
    websocketpp::connection_hdl m_hdl;
    std::string m_status = "Connecting";
    std::string m_uri;
    std::string m_serverHeader = "N/A";
    std::string m_errorReason;
    std::vector<std::string> m_messages;
};
