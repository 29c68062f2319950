#include "devserver/handlers/endpoints.h"

namespace devserver {

void RegisterApiEndpoints(Router& router, ServiceState& state) {
    RegisterUserEndpoints(router, state);
    RegisterErrorReportEndpoint(router, state);
}

void RegisterWebEndpoints(Router& router, ServiceState& state) {
    RegisterPublicIpPage(router, state);
}

}  // namespace devserver
