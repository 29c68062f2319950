/*
 * Each connection_metadata holds the state of one push connection. The library's handlers, running
 * on the network thread, write its status, "Server" header, error reason and stored messages under
 * m_mutex. The getters copy these out under the same lock for any thread. on_message hands a text
 * frame to the push sink through g_bPushMessagePending: it stores the frame, then repeatedly takes
 * the stored messages and delivers them. This continues until the flag is cleared, the waits run
 * out or the stop event is set.
 */
#include "service/push_connection.h"

#include <websocketpp/utilities.hpp>

#include <algorithm>
#include <atomic>
#include <utility>

#include "common/masked_logger.h"
#include "common/user_state.h"
#include "service/push_channel.h"
#include "service/push_sink.h"
#include "service/text_chain.h"

namespace {

// The hand-over waits this many sleeps of kHandOverSleepMs for the taker.
constexpr int kHandOverSleeps = 5;
// At worst five waits of one second, so one frame holds the network thread for about 5 s, and no
// other frame is read meanwhile.
constexpr plat::DWORD kHandOverSleepMs = 1000;

}  // namespace

connection_metadata::connection_metadata(websocketpp::connection_hdl hdl, std::string uri)
    : m_hdl(std::move(hdl)), m_uri(std::move(uri)) {}

void connection_metadata::on_open(PushClient* client, websocketpp::connection_hdl hdl) {
    const PushClient::connection_ptr con = client->get_con_from_hdl(hdl);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = "Open";
    m_serverHeader = con->get_response_header("Server");
}

void connection_metadata::on_fail(PushClient* client, websocketpp::connection_hdl hdl) {
    const PushClient::connection_ptr con = client->get_con_from_hdl(hdl);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = "Failed";
    m_serverHeader = con->get_response_header("Server");
    m_errorReason = con->get_ec().message();
}

void connection_metadata::on_close(PushClient* client, websocketpp::connection_hdl hdl) {
    const PushClient::connection_ptr con = client->get_con_from_hdl(hdl);
    // A local 1009 close means the library refused a frame larger than the set maximum size.
    if (con->get_local_close_code() == websocketpp::close::status::message_too_big) {
        g_logger->Error(L"推送消息超过%d字节，连接已关闭",
                        static_cast<int>(con->get_max_message_size()));
    }
    const websocketpp::close::status::value code = con->get_remote_close_code();
    // For example, remote code 1000 with reason "bye" gives "close code: 1000 (", then the
    // library's name for 1000, then "), close reason: bye". The text is built before the lock so
    // the lock covers only the stores.
    std::string reason = "close code: " + std::to_string(code) + " (" +
                         websocketpp::close::status::get_string(code) +
                         "), close reason: " + con->get_remote_close_reason();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = "Closed";
    m_errorReason = std::move(reason);
}

void connection_metadata::on_http(PushClient*, websocketpp::connection_hdl) {}

void connection_metadata::on_message(const plat::EventHandle& stopping, websocketpp::connection_hdl,
                                     PushClient::message_ptr msg) {
    const std::string& payload = msg->get_payload();
    // A non-text frame is kept only as a hex dump of its first kPushBinaryDumpBytes bytes. The
    // dump replaces any stored messages and is not delivered.
    if (msg->get_opcode() != websocketpp::frame::opcode::text) {
        g_bPushMessagePending = 1;
        std::string dump = websocketpp::utility::to_hex(
            payload.substr(0, std::min(payload.size(), kPushBinaryDumpBytes)));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.assign(1, std::move(dump));
        return;
    }

    // The service sends UTF-8; the logger masks tokens and passwords.
    if (g_logger->Enabled(plat::LogLevel::kTrace))
        g_logger->Trace(L"收到消息：%s", Utf8ToWide(payload.c_str()));
    // With no sink, the frame is dropped and the pending flag is left as it was.
    if (!HasPushMessageSink()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.clear();
        return;
    }

    g_bPushMessagePending = 1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.assign(1, payload);
    }
    // Trace: k=0 takes and delivers the frame. While the flag stays set, one-second waits follow
    // at k=0 to 4, and at k=5 the timeout is logged, giving five waits. A set stop event ends the
    // loop at once.
    for (int k = 0; g_bPushMessagePending != 0; ++k) {
        std::vector<std::string> batch = TakeMessages();
        if (!batch.empty())
            DeliverPushMessages(std::move(batch));
        if (k == kHandOverSleeps) {
            g_logger->Info(L"处理消息超时");
            break;
        }
        if (stopping.Wait(kHandOverSleepMs))
            break;
    }
    // Whatever is still stored is discarded, then the sink is given an empty batch.
    TakeMessages();
    DeliverPushMessages({});
}

std::vector<std::string> connection_metadata::TakeMessages() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> taken;
    // The swap leaves m_messages empty for the next frame.
    taken.swap(m_messages);
    return taken;
}

websocketpp::connection_hdl connection_metadata::get_hdl() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hdl;
}

std::string connection_metadata::get_status() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

std::string connection_metadata::get_uri() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_uri;
}

std::string connection_metadata::get_server_header() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_serverHeader;
}

std::string connection_metadata::get_error_reason() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errorReason;
}

bool connection_metadata::get_first_message(std::string& message) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_messages.empty())
        return false;
    message = m_messages.front();
    return true;
}
