// The Windows test build only (the Linux tests drive the push server in-process).
#ifdef _WIN32

#include "support/remote_push.h"

#include <json/json.h>

#include <stdexcept>

#include "devserver/hex_bytes.h"
#include "support/devserver_process.h"

namespace testsupport {
namespace {

// Decodes one hex string from a control reply back into raw bytes. A string that FromHex rejects
// throws, so a malformed reply fails the test instead of producing an empty frame.
std::string PushBytes(const Json::Value& hex) {
    const auto bytes = devserver::FromHex(hex.asString());
    if (!bytes)
        throw std::runtime_error("devserver control: a frame is no hex");
    return *bytes;
}

}  // namespace

void RemotePush::SetDeaf(bool deaf) {
    Json::Value body(Json::objectValue);
    body["deaf"] = deaf;
    m_control.Post("/push/deaf", body);
}

// The frame goes hex-encoded in the JSON body, so any bytes survive the JSON string; Received
// decodes the frames the same way on their way back.
void RemotePush::PushText(const std::string& frame) {
    Json::Value body(Json::objectValue);
    body["frame"] = devserver::ToHex(frame);
    m_control.Post("/push/text", body);
}

void RemotePush::PushBinary(const std::string& bytes) {
    Json::Value body(Json::objectValue);
    body["bytes"] = devserver::ToHex(bytes);
    m_control.Post("/push/binary", body);
}

void RemotePush::Drop() {
    m_control.Post("/push/drop");
}

// Each element of the reply's "frames" array is decoded with PushBytes, in the order the reply
// lists them; an absent array yields no frames.
std::vector<std::string> RemotePush::Received() const {
    std::vector<std::string> frames;
    // The reply is kept: a range-for over a member of a temporary reads freed memory.
    const Json::Value reply = m_control.Post("/push/received");
    for (const Json::Value& frame : reply["frames"])
        frames.push_back(PushBytes(frame));
    return frames;
}

std::vector<int> RemotePush::CloseCodes() const {
    std::vector<int> codes;
    const Json::Value reply = m_control.Post("/push/state");
    for (const Json::Value& code : reply["close_codes"])
        codes.push_back(code.asInt());
    return codes;
}

// Accepted and OpenConnections each post "/push/state" again, so two calls read two separate
// snapshots that may come from different moments.
int RemotePush::Accepted() const {
    return m_control.Post("/push/state")["accepted"].asInt();
}

int RemotePush::OpenConnections() const {
    return m_control.Post("/push/state")["open"].asInt();
}

// The wait happens in the devserver program. It gets the counter name, the target count and the
// timeout in milliseconds, and this returns the program's "ok" answer.
bool RemotePush::WaitFor(const char* what, size_t count, std::chrono::milliseconds timeout) const {
    Json::Value body(Json::objectValue);
    body["what"] = what;
    body["count"] = static_cast<Json::UInt>(count);
    body["timeout_ms"] = static_cast<Json::UInt>(timeout.count());
    return m_control.Post("/push/wait", body)["ok"].asBool();
}

bool RemotePush::WaitForReceived(size_t count, std::chrono::milliseconds timeout) const {
    return WaitFor("received", count, timeout);
}

bool RemotePush::WaitForCloseCodes(size_t count, std::chrono::milliseconds timeout) const {
    return WaitFor("close-codes", count, timeout);
}

// The int counts of the open and accepted waits share the size_t route of WaitFor with the other
// waits.
bool RemotePush::WaitForOpen(int count, std::chrono::milliseconds timeout) const {
    return WaitFor("open", static_cast<size_t>(count), timeout);
}

bool RemotePush::WaitForAccepted(int count, std::chrono::milliseconds timeout) const {
    return WaitFor("accepted", static_cast<size_t>(count), timeout);
}

}  // namespace testsupport

#endif  // _WIN32
