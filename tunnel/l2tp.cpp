/*
 * Connects the L2TP tunnel through the shared RAS steps. The node's address goes into the
 * phonebook entry, and the pre-shared key goes to the L2TP dial together with the account. The
 * result then passes through the shared check for the L2TP mode's adapter.
 */
#include "tunnel/l2tp.h"

#include <utility>

#include "tunnel/proxy_mode.h"

using SOUI::SStringW;

CL2tp::CL2tp(SStringW entryName, SStringW phonebook, SStringW server, SStringW user,
             SStringW password, SStringW preSharedKey)
    : CPppp(std::move(entryName), std::move(phonebook), std::move(server), std::move(user),
            std::move(password)),
      m_strPreSharedKey(std::move(preSharedKey)) {}

// Returns 1 only when the dial succeeded and the mode's adapter is listed; otherwise 0, with the
// error set.
int CL2tp::Connect() {
    WritePhoneNumber();
    int error = 0;
    const bool dialled = m_dial.DialL2tp(m_strEntryName, m_strPhonebook, m_strServer, m_strUser,
                                         m_strPassword, m_strPreSharedKey, error);
    return FinishConnect(dialled, error, GetProxyModeInfo(PROXY_MODE_L2TP)->adapterGuid);
}
