// The WebSocket client type of the push channel: websocketpp's asynchronous client over plain
// TCP (no TLS) on Boost.Asio.
#pragma once

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

using PushClient = websocketpp::client<websocketpp::config::asio_client>;
