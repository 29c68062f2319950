/*
 * Copies a Beast request into an HttpRequest, splitting the target at its first '?'.
 */
#include "devserver/beast_request.h"

namespace devserver {

HttpRequest ToHttpRequest(const std::string& site,
                          const boost::beast::http::request<boost::beast::http::string_body>& in,
                          const boost::asio::ip::tcp::socket& socket) {
    HttpRequest request;
    request.site = site;
    request.method = std::string(in.method_string());
    request.target = std::string(in.target());
    // "/a?b=1" gives path "/a" and query "b=1"; with no '?', path is the whole target and query is
    // empty.
    const size_t q = request.target.find('?');
    request.path = request.target.substr(0, q);
    request.query = q == std::string::npos ? "" : request.target.substr(q + 1);
    for (const auto& field : in)
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request.body = in.body();
    // The error_code overload does not throw when the peer is gone, and peer then stays empty.
    boost::system::error_code peerError;
    const boost::asio::ip::tcp::endpoint peer = socket.remote_endpoint(peerError);
    if (!peerError)
        request.peer = peer.address().to_string();
    return request;
}

}  // namespace devserver
