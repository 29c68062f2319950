/*
 * CIkev2 is a CPppp whose Connect writes the phone number, dials IKEv2, and passes the outcome and
 * error code to FinishConnect with the IKEv2 mode's adapter GUID.
 */
#include "tunnel/ikev2.h"

#include <utility>

#include "common/masked_logger.h"
#include "tunnel/proxy_mode.h"

using SOUI::SStringW;

CIkev2::CIkev2(SStringW entryName, SStringW phonebook, SStringW server, SStringW user,
               SStringW password)
    : CPppp(std::move(entryName), std::move(phonebook), std::move(server), std::move(user),
            std::move(password)) {}

int CIkev2::Connect() {
    WritePhoneNumber();
    int error = 0;
    const bool dialled = m_dial.DialIkev2(m_strEntryName, m_strPhonebook, m_strServer, m_strUser,
                                          m_strPassword, error);
    const int result =
        FinishConnect(dialled, error, GetProxyModeInfo(PROXY_MODE_IKEV2)->adapterGuid);
    // Only result 1 is logged, with the adapter index.
    if (result == 1)
        g_logger->Info(L"状态成功,%d", GetAdapterIndex());
    return result;
}
