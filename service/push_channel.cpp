/*
 * Keeps one process-wide websocketpp client, its network thread, a stop event and the current
 * connection record in globals guarded by g_pushMutex. Each call takes a Snapshot under the lock
 * and then works on that copy unlocked, so library calls and waits never hold the mutex. PushStart
 * builds the client and thread, and PushConnect makes a record and wires the library's handlers to
 * it. The send, status and close calls act through the snapshot's record. PushStop sets the stop
 * event, lets the loop drain, closes and waits, then clears the globals if they still hold the
 * same client.
 */
#include "service/push_channel.h"

#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "common/masked_logger.h"
#include "common/service_settings.h"
#include "common/text_convert.h"
#include "kit/sstring_format.h"
#include "platform/thread.h"
#include "service/error_reporter.h"
#include "service/push_client.h"
#include "service/push_connection.h"

namespace {

// The code passed to the error reporter when a send fails.
constexpr int kSendFailedCode = 132;
constexpr plat::DWORD kStopGraceMs = 3000;
// 21 sleeps of 100 ms, so PushCloseAndWait checks the status 22 times before giving up.
constexpr int kCloseTries = 21;
constexpr plat::DWORD kCloseTryMs = 100;

// The client, its network thread and the current record. A stopped client is dropped and the
// next PushStart makes a new one; a network thread left running keeps its client alive.
std::mutex g_pushMutex;
std::shared_ptr<PushClient> g_pushClient;
plat::ThreadHandle g_pushThread;
plat::EventHandle g_pushStopping;  // set by PushStop: a frame's hand-over stops waiting
// PushStop leaves this set, so PushStatus still gives the last status after a stop until the next
// PushStart resets it.
connection_metadata::ptr g_pushConnection;

struct PushState {
    std::shared_ptr<PushClient> client;
    plat::ThreadHandle thread;
    plat::EventHandle stopping;
    connection_metadata::ptr connection;
};

// The copies share ownership, so the client and record stay alive for the caller even if PushStop
// clears the globals meanwhile.
PushState Snapshot() {
    std::lock_guard<std::mutex> lock(g_pushMutex);
    return {g_pushClient, g_pushThread, g_pushStopping, g_pushConnection};
}

void RunEventLoop(const std::shared_ptr<PushClient>& client) {
    // An exception leaving run is logged, and the thread function then returns, ending the network
    // thread.
    try {
        client->run();
    } catch (const std::exception& e) {
        g_logger->Error(L"websocket线程异常：%S", e.what());
    }
}

void CloseConnection(const PushState& state, websocketpp::close::status::value code,
                     const std::string& reason) {
    if (!state.client || !state.connection)
        return;
    websocketpp::lib::error_code ignored;
    // Close errors are collected here and then dropped.
    state.client->close(state.connection->get_hdl(), code, reason, ignored);
}

}  // namespace

std::string PushAddress() {
    const ServiceSettings& settings = GetServiceSettings();
    return "ws://" + WideToAnsi(settings.pushHost) + ":" + std::to_string(settings.pushPort);
}

void PushStart() {
    std::lock_guard<std::mutex> lock(g_pushMutex);
    if (g_pushClient)
        return;
    auto client = std::make_shared<PushClient>();
    client->clear_access_channels(websocketpp::log::alevel::all);
    client->clear_error_channels(websocketpp::log::elevel::all);
    client->set_max_message_size(kMaxPushMessageBytes);
    websocketpp::lib::error_code ec;
    client->init_asio(ec);
    if (ec) {
        g_logger->Error(L"websocket初始化失败：%S", ec.message());
        return;
    }
    // Keeps run from returning while no connection exists; PushStop undoes this with
    // stop_perpetual.
    client->start_perpetual();
    // The lambda holds its own shared_ptr, so the client lives as long as the thread runs, even
    // after the globals are cleared.
    plat::ThreadHandle thread = plat::ThreadHandle::Start([client] { RunEventLoop(client); });
    // On either failure nothing is stored and g_pushClient stays empty, so a later PushStart tries
    // again.
    if (!thread) {
        g_logger->Error(L"websocket线程创建失败");
        return;
    }
    g_pushClient = std::move(client);
    g_pushThread = std::move(thread);
    g_pushStopping = plat::EventHandle::Create(true, false);
    g_pushConnection.reset();  // a new client has no connection yet
}

int PushConnect(const std::string& address) {
    PushState state = Snapshot();
    if (!state.client)
        return -1;
    websocketpp::lib::error_code ec;
    const PushClient::connection_ptr con = state.client->get_connection(address, ec);
    if (ec)
        return -1;

    // The record becomes current before connect, replacing any earlier one. From this point,
    // status and send calls act on this attempt.
    auto record = std::make_shared<connection_metadata>(con->get_handle(), address);
    {
        std::lock_guard<std::mutex> lock(g_pushMutex);
        g_pushConnection = record;
    }
    // Handlers run only inside the loop, on the network thread, which owns the client.
    PushClient* client = state.client.get();
    using websocketpp::connection_hdl;
    con->set_open_handler([record, client](connection_hdl h) { record->on_open(client, h); });
    con->set_fail_handler([record, client](connection_hdl h) { record->on_fail(client, h); });
    con->set_close_handler([record, client](connection_hdl h) { record->on_close(client, h); });
    con->set_http_handler([record, client](connection_hdl h) { record->on_http(client, h); });
    // The message handler copies the stop event, so PushStop's Set reaches a hand-over that is
    // waiting inside this handler.
    con->set_message_handler(
        [record, stopping = state.stopping](connection_hdl h, PushClient::message_ptr msg) {
            record->on_message(stopping, std::move(h), std::move(msg));
        });
    state.client->connect(con);
    return 0;
}

bool PushSend(std::string text) {
    const PushState state = Snapshot();
    websocketpp::lib::error_code ec;
    if (state.client && state.connection) {
        state.client->send(state.connection->get_hdl(), text, websocketpp::frame::opcode::text, ec);
    } else {
        // Without a client or record, the send goes through the same report and log path as a
        // library error, with the bad-connection code.
        ec = websocketpp::error::make_error_code(websocketpp::error::bad_connection);
    }
    if (!ec)
        return true;
    const SOUI::SStringW message =
        plat::FormatW(L"错误码：%d,%s", ec.value(), AnsiToWide(ec.message())).c_str();
    CErrorReporter::GetInstance()->Report(kSendFailedCode, message, L"");
    g_logger->Info(L"websocket错误：%s", message);
    return false;
}

std::string PushStatus() {
    const PushState state = Snapshot();
    return state.connection ? state.connection->get_status() : std::string();
}

bool PushIsOpen() {
    const std::string status = PushStatus();
    // Logs on every call, including each poll made by PushCloseAndWait.
    g_logger->Trace(L"打印链接状态：%s", AnsiToWide(status));
    return status == "Open";
}

void PushCloseIfOpen() {
    const PushState state = Snapshot();
    if (state.connection && state.connection->get_status() == "Open")
        CloseConnection(state, websocketpp::close::status::normal, "");
}

void PushClose(std::string reason) {
    CloseConnection(Snapshot(), websocketpp::close::status::normal, reason);
}

bool PushCloseAndWait() {
    if (PushIsOpen())
        PushCloseIfOpen();
    // Tries 0 to 20 each sleep 100 ms; at try 21 a channel still open gives the timeout log and
    // false.
    for (int tries = 0; PushIsOpen(); ++tries) {
        if (tries == kCloseTries) {
            g_logger->Info(L"websocket关闭3s超时");
            return false;
        }
        plat::Sleep(kCloseTryMs);
    }
    return true;
}

void PushStop() {
    const PushState state = Snapshot();
    if (!state.client)
        return;
    // The event is set first so a hand-over waiting on the network thread wakes and the loop can
    // end within the waits below.
    state.stopping.Set();
    state.client->stop_perpetual();
    if (state.connection && state.connection->get_status() == "Open")
        CloseConnection(state, websocketpp::close::status::going_away, "");
    if (!state.thread.Wait(kStopGraceMs)) {
        // A connect or close handshake that does not finish: end the loop with it.
        state.client->stop();
        if (!state.thread.Wait(kStopGraceMs))
            g_logger->Info(L"websocket线程未结束");
    }
    std::lock_guard<std::mutex> lock(g_pushMutex);
    // The globals are cleared only if they still hold the client this call stopped; the connection
    // record is kept.
    if (g_pushClient == state.client) {
        g_pushClient.reset();
        g_pushThread = plat::ThreadHandle();
        g_pushStopping = plat::EventHandle();
    }
}

bool PushFirstMessage(std::string& message) {
    const PushState state = Snapshot();
    return state.connection && state.connection->get_first_message(message);
}
