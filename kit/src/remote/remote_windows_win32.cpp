// Window calls between processes on Windows: not served yet. No slot is claimed, so handles
// carry none and every call stays in its own process; a call to another process's window
// fails. To be replaced by the real window handle and ShowWindow / SetForegroundWindow across
// processes.
#include "remote/remote_windows.h"

namespace SOUI {
namespace detail {

RemoteWindowServer::RemoteWindowServer(std::shared_ptr<MsgCore> core, Handler handler)
    : m_core(std::move(core)), m_handler(std::move(handler)) {}

RemoteWindowServer::~RemoteWindowServer() = default;

void RemoteWindowServer::Stop() {}

bool SendRemoteRequest(const RemoteRequest&, int, RemoteReply* reply) {
    *reply = RemoteReply();
    return false;
}

}  // namespace detail
}  // namespace SOUI
