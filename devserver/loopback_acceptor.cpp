#include "devserver/loopback_acceptor.h"

#include <sys/socket.h>

#include <boost/asio/detail/socket_option.hpp>
#include <boost/system/error_code.hpp>

namespace devserver {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Lets the holder and a listener share the port: the one is bound before the other goes.
using ReusePort = asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>;

void OpenShared(tcp::acceptor& acceptor, const tcp::endpoint& endpoint) {
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.set_option(ReusePort(true));
    acceptor.bind(endpoint);
}

}  // namespace

LoopbackAcceptor::LoopbackAcceptor(asio::io_context& io, SocketFn onSocket)
    : m_io(io), m_acceptor(io), m_holder(io), m_onSocket(std::move(onSocket)) {}

void LoopbackAcceptor::Listen(uint16_t port) {
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    OpenShared(m_acceptor, endpoint);
    m_acceptor.listen(asio::socket_base::max_listen_connections);
    m_port = m_acceptor.local_endpoint().port();
    boost::system::error_code ignored;
    m_holder.close(ignored);
    Accept();
}

void LoopbackAcceptor::Close() {
    ++m_generation;  // a pending accept of the closed acceptor must not restart the loop
    boost::system::error_code ignored;
    if (m_acceptor.is_open() && !m_holder.is_open()) {
        // Without a listener on it a connection is refused all the same.
        try {
            OpenShared(m_holder, m_acceptor.local_endpoint());
        } catch (const boost::system::system_error&) {
            m_holder.close(ignored);
        }
    }
    m_acceptor.close(ignored);
}

void LoopbackAcceptor::Accept() {
    const uint64_t generation = m_generation;
    m_acceptor.async_accept(m_io,
                            [this, generation](boost::system::error_code ec, tcp::socket socket) {
                                if (generation != m_generation)
                                    return;
                                if (!ec)
                                    m_onSocket(std::move(socket));
                                if (m_acceptor.is_open())
                                    Accept();
                            });
}

}  // namespace devserver
