/*
 * Changes a finished handler reply according to a Fault. A set status replaces the handler's, and
 * the fault's headers are appended after the reply's own. The body is then replaced by rawBody
 * when one is set, or else changed by the BodyFault kind. Delay, drop and streamed bodies are not
 * applied here.
 */
#include "devserver/fault.h"

namespace devserver {

void ApplyFault(const Fault& fault, HttpReply* reply) {
    if (fault.status)
        reply->status = *fault.status;
    reply->headers.insert(reply->headers.end(), fault.headers.begin(), fault.headers.end());
    if (fault.rawBody) {
        reply->body = *fault.rawBody;
        return;
    }
    std::string& body = reply->body;
    switch (fault.body) {
        case BodyFault::kNone:
            break;
        case BodyFault::kMalformedJson:
            // Bodies of at least 2 bytes keep their first half, so a 10-byte body keeps 5; shorter
            // ones become "{".
            body = body.size() < 2 ? std::string("{") : body.substr(0, body.size() / 2);
            break;
        case BodyFault::kZeroByte:
            body.push_back('\0');
            body += kAfterZeroByte;
            break;
        case BodyFault::kInvalidUtf8: {
            const std::string marker = "\"msg\":\"";
            const size_t at = body.find(marker);
            if (at == std::string::npos)
                body += kInvalidUtf8Bytes;
            else
                body.insert(at + marker.size(), kInvalidUtf8Bytes);
            break;
        }
    }
}

}  // namespace devserver
