#include "devserver/loopback_acceptor.h"

#include <boost/system/error_code.hpp>

namespace devserver {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

LoopbackAcceptor::LoopbackAcceptor(asio::io_context& io, SocketFn onSocket)
    : m_io(io), m_acceptor(io), m_onSocket(std::move(onSocket)) {}

void LoopbackAcceptor::Listen(uint16_t port) {
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    m_acceptor.open(endpoint.protocol());
    m_acceptor.set_option(asio::socket_base::reuse_address(true));
    m_acceptor.bind(endpoint);
    m_acceptor.listen(asio::socket_base::max_listen_connections);
    m_port = m_acceptor.local_endpoint().port();
    Accept();
}

void LoopbackAcceptor::Close() {
    ++m_generation;  // a pending accept of the closed acceptor must not restart the loop
    boost::system::error_code ignored;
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
