// What the API handlers share: the usual refusals, the session of a request, the service's
// time texts and the decoding of "\u" escapes in plain fields.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "devserver/handlers/form_reader.h"
#include "devserver/http_message.h"
#include "devserver/service_state.h"

namespace devserver {

// code 400 with a message ("参数错误" by default).
HttpReply BadRequest(const std::string& msg = "参数错误");
// code 401: the token names no session.
HttpReply NotLoggedIn();

// The session of the form's plain "token"; nullopt when there is none.
std::optional<Session> SessionFor(const FormReader& form, const ServiceState& state);

// The form of a request body, with the server's field codec.
FormReader ReadForm(const HttpRequest& request, const ServiceState& state);

// "YYYY-MM-DD hh:mm:ss" of a local time.
std::string FormatServiceTime(std::time_t time);
// An expiry text moved on by `days` days, counted from now when it has passed.
std::string ExtendExpiry(const std::string& expireTime, int days);

// A mainland mobile number: 11 digits starting with "1".
bool IsPhoneNumber(const std::string& phone);

// Text with "\uXXXX" escapes as UTF-8 (other bytes kept).
std::string DecodeEscapes(const std::string& text);

}  // namespace devserver
