// The endpoint table. Each group of endpoints lives in a file of its own under handlers/ and
// registers itself here; a new group adds its Register function and one line to
// RegisterApiEndpoints or RegisterWebEndpoints.
#pragma once

#include "devserver/router.h"
#include "devserver/service_state.h"

namespace devserver {

inline constexpr char kPathLogin[] = "/api/user/login";
inline constexpr char kPathErrorReport[] = "/api/error/error-report";
inline constexpr char kPathPublicIp[] = "/";

// Every endpoint of the service API (the primary and the backup host serve the same).
void RegisterApiEndpoints(Router& router, ServiceState& state);
// The outside web pages (the what-is-my-IP page).
void RegisterWebEndpoints(Router& router, ServiceState& state);

// Groups.
void RegisterUserEndpoints(Router& router, ServiceState& state);        // user_endpoints.cpp
void RegisterErrorReportEndpoint(Router& router, ServiceState& state);  // error_report.cpp
void RegisterPublicIpPage(Router& router, ServiceState& state);         // public_ip_page.cpp

}  // namespace devserver
