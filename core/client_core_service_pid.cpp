// The process id of a Win32 service, from the service control manager's listing.
#include <vector>

#include "core/client_core.h"
#include "platform/errors.h"
#include "platform/scm.h"

// Returns -1 when the manager cannot be opened or the listing fails and 0 when no service matches.
// Otherwise it returns the process id, which is also kept in m_nServicePid.
int CClientCore::FindServiceProcessId(const SOUI::SStringW& serviceName) {
    plat::IServiceControl& scm = plat::ServiceControl();
    plat::SC_HANDLE manager = 0;
    if (scm.OpenSCManager(plat::kScManagerConnect | plat::kScManagerEnumerateService, &manager) !=
        0)
        return -1;
    plat::DWORD needed = 0;
    plat::DWORD returned = 0;
    // This call, with no buffer, only learns the size needed; its result is ignored.
    scm.EnumServicesStatusEx(manager, plat::kServiceWin32, plat::kServiceStateAll, nullptr, 0,
                             &needed, &returned);
    std::vector<plat::EnumServiceStatusProcess> services;
    const plat::DWORD listed =
        scm.EnumServicesStatusEx(manager, plat::kServiceWin32, plat::kServiceStateAll, &services,
                                 needed + plat::kEnumServiceStatusProcessSize, &needed, &returned);
    scm.CloseServiceHandle(manager);
    if (listed != 0)
        return -1;

    SOUI::SStringW wanted = serviceName;
    // Both names are trimmed and compared without case, so " RasMan" matches "rasman".
    wanted.Trim();
    for (const plat::EnumServiceStatusProcess& service : services) {
        SOUI::SStringW name(service.serviceName);
        name.Trim();
        if (name.CompareNoCase(wanted.c_str()) == 0) {
            m_nServicePid = static_cast<int>(service.processId);
            return static_cast<int>(service.processId);
        }
    }
    return 0;
}
