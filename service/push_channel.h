// The client end of the push channel: one WebSocket connection over plain TCP to the push
// server, run on a network thread of its own. Received text frames go to the push sink
// (service/push_sink.h) with the g_bPushMessagePending hand-over; sent frames are text frames.
//
//   PushStart();                       // once, when the main window is built
//   PushConnect(PushAddress());        // "ws://" + push host + ":" + push port
//   ... PushIsOpen(), PushSend(json) ...
//   PushCloseAndWait();                // close 1000, wait for it at most 21 x 100 ms
//   PushStop();                        // when the main window is destroyed
//
// A received message may hold kMaxPushMessageBytes: a longer one is not read, and the
// connection is closed with 1009 (message too big), which the log says.
//
// Nothing reconnects: each PushConnect makes one attempt. Before the first PushConnect there is
// no connection: the status is "", PushIsOpen is false and PushSend fails. A closed or failed
// connection stays the current one until the next PushConnect or PushStart.
// All functions may be called from any thread.
#pragma once

#include <cstddef>
#include <string>

// The longest push message taken. The service pushes kicks and notices (a notice of a few
// kilobytes of text); frames of 1 MiB are known to pass, and this is twice that.
constexpr size_t kMaxPushMessageBytes = 2u << 20;
// Bytes of a binary frame kept, as their hexadecimal dump (nothing reads them).
constexpr size_t kPushBinaryDumpBytes = 1024;

// The push server's address from the service settings: "ws://" + host + ":" + port.
std::string PushAddress();

// Prepares a new client (library logs off, its own event loop kept running while no connection
// exists; no connection record yet) and starts the network thread. A second call while started
// does nothing.
void PushStart();

// Starts one connection attempt: 0 when started, -1 when the client is not started or the
// library refuses the address (the current connection record then stays).
int PushConnect(const std::string& address);

// Sends one text frame; true when it was queued for sending. A failure is reported (code 132,
// "错误码：%d,%s") and logged ("websocket错误：%s").
bool PushSend(std::string text);

// Logs "打印链接状态：%s" with the status, and tells whether it is exactly "Open".
bool PushIsOpen();

// The status of the current connection record ("" before the first PushConnect).
std::string PushStatus();

// Closes with code 1000 (normal) and an empty reason when the status is "Open". Close errors
// are ignored. The status turns "Closed" when the library reports the close.
void PushCloseIfOpen();

// Closes with code 1000 and the given reason.
void PushClose(std::string reason);

// Closes when open, then, while the channel stays open, sleeps 100 ms per try; after 21 tries
// logs "websocket关闭3s超时". True when the channel is no longer open.
bool PushCloseAndWait();

// Stops the client: the event loop ends once no work is left, an open connection is closed
// with code 1001 (going away), a frame's hand-over stops waiting. Waits at most 3 s for the
// network thread, then stops the event loop outright and waits at most 3 s more; a thread
// still running after that is left to finish on its own (it keeps what it uses alive).
void PushStop();

// Copies the first stored message of the current record; false when it holds none.
bool PushFirstMessage(std::string& message);
