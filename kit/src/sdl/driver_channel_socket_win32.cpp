// The driver channel on Windows: not served yet (a named pipe serving only this user is to
// come); the channel reports why it does not listen.
#include "sdl/driver_channel_socket.h"

namespace SOUI {
namespace detail {

DriverChannelSocket::DriverChannelSocket(const std::string& path, Handler handler)
    : m_path(path), m_handler(std::move(handler)) {
    m_error = "the driver channel is not served on Windows yet";
}

DriverChannelSocket::~DriverChannelSocket() = default;

void DriverChannelSocket::RequestStop() {}

void DriverChannelSocket::Stop() {}

}  // namespace detail
}  // namespace SOUI
