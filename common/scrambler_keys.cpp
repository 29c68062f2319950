/*
 * Each key is read from the settings in force on every call, so a SetServiceSettings change
 * reaches later calls.
 */
#include "common/scrambler_keys.h"

#include "common/service_settings.h"

std::string FieldKey() {
    return GetServiceSettings().fieldKey;
}

std::string StoreKey() {
    return GetServiceSettings().storeKey;
}

std::string LoginKey() {
    return GetServiceSettings().loginKey;
}

std::string RouteKey() {
    return GetServiceSettings().routeKey;
}

std::string LogKey() {
    return GetServiceSettings().logKey;
}

std::string FileKey() {
    return GetServiceSettings().fileKey;
}
