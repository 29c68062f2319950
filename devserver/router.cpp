/*
 * Maps each (path, method) pair to a handler and dispatches a request by exact match, telling a
 * 404 from a 405 by whether any method is registered for the path.
 */
#include "devserver/router.h"

namespace devserver {

void Router::Add(const std::string& method, const std::string& path, Handler handler) {
    m_handlers[{path, method}] = std::move(handler);
}

bool Router::Has(const std::string& method, const std::string& path) const {
    return m_handlers.count({path, method}) != 0;
}

HttpReply Router::Dispatch(const HttpRequest& request) const {
    const auto it = m_handlers.find({request.path, request.method});
    if (it != m_handlers.end())
        return it->second(request);
    // Keys sort path first, and the empty method sorts before every other, so lower_bound lands on
    // this path's first entry if the path has one.
    const auto any = m_handlers.lower_bound({request.path, std::string()});
    if (any != m_handlers.end() && any->first.first == request.path)
        return HttpReply::Text("method not allowed\n", "text/plain", 405);
    return HttpReply::Text("not found\n", "text/plain", 404);
}

}  // namespace devserver
