/*
 * Connects the PPTP tunnel through the shared RAS steps. The address goes into the phonebook
 * entry, the dial uses the account alone, and the result passes the check for the PPTP mode's
 * adapter.
 */
#include "tunnel/pp2p.h"

#include <utility>

#include "tunnel/proxy_mode.h"

using SOUI::SStringW;

CPp2p::CPp2p(SStringW entryName, SStringW phonebook, SStringW server, SStringW user,
             SStringW password)
    : CPppp(std::move(entryName), std::move(phonebook), std::move(server), std::move(user),
            std::move(password)) {}

int CPp2p::Connect() {
    WritePhoneNumber();
    int error = 0;
    const bool dialled = m_dial.DialPptp(m_strEntryName, m_strPhonebook, m_strServer, m_strUser,
                                         m_strPassword, error);
    // The PPTP row is always present, so adapterGuid is never read through null.
    return FinishConnect(dialled, error, GetProxyModeInfo(PROXY_MODE_PPTP)->adapterGuid);
}
