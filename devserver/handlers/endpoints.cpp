/*
 * Builds the two route tables by calling each group's Register function, seven groups for the API
 * and two for the web listener, all with one shared ServiceState.
 */
#include "devserver/handlers/endpoints.h"

namespace devserver {

void RegisterApiEndpoints(Router& router, ServiceState& state) {
    RegisterUserEndpoints(router, state);
    RegisterErrorReportEndpoint(router, state);
    RegisterAccountEndpoints(router, state);
    RegisterNodeEndpoints(router, state);
    RegisterConnectingEndpoints(router, state);
    RegisterNoticeEndpoint(router, state);
    RegisterShopEndpoints(router, state);
}

void RegisterWebEndpoints(Router& router, ServiceState& state) {
    RegisterPublicIpPage(router, state);
    RegisterPaySite(router, state);
}

}  // namespace devserver
