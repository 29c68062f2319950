// The devserver's view of a request read by Beast, from a plain or TLS connection.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>

#include <string>

#include "devserver/http_message.h"

namespace devserver {

HttpRequest ToHttpRequest(const std::string& site,
                          const boost::beast::http::request<boost::beast::http::string_body>& in,
                          const boost::asio::ip::tcp::socket& socket);

}  // namespace devserver
