// The RAS tunnel shared by the three modes: the node's address goes into the phonebook entry,
// the entry is dialled, and the tunnel counts as up once the system shows its adapter.
#pragma once

#include <string>

#include "kit/sstring.h"
#include "tunnel/ras_dial.h"
#include "tunnel/vpn.h"

class CPppp : public IVpn {
public:
    CPppp(SOUI::SStringW entryName, SOUI::SStringW phonebook, SOUI::SStringW server,
          SOUI::SStringW user, SOUI::SStringW password);
    CPppp(const CPppp&) = delete;
    CPppp& operator=(const CPppp&) = delete;

    // Hangs up the dialled handle and, on a watch thread beside it, every active connection
    // of the entry; returns once both are done.
    int Disconnect() override;
    int IsConnected() override;

    // Looks for the adapter whose name contains the GUID text and keeps its index. An
    // unreadable adapter list sets the error to 107.
    bool FindAdapterIndex(const std::string& guid);

    // The watch thread: while the entry shows among the active connections (at most twelve
    // rounds), hangs the shown connection up and waits 100 ms.
    static plat::DWORD HangUpWatchThread(CPppp* self);

    bool GetStatistics(int& sent, int& received);

    const SOUI::SStringW& GetEntryName() const { return m_strEntryName; }
    const SOUI::SStringW& GetServer() const { return m_strServer; }

protected:
    // Writes the node's address as the entry's "PhoneNumber".
    void WritePhoneNumber();
    // After the dial: the failure's number and text, or the adapter check (a dial whose
    // adapter is missing is hung up). The result of Connect.
    int FinishConnect(bool dialled, int error, const char* adapterGuid);

    SOUI::SStringW m_strServer;
    SOUI::SStringW m_strUser;
    SOUI::SStringW m_strPassword;
    SOUI::SStringW m_strEntryName;
    SOUI::SStringW m_strPhonebook;
    CRasDial m_dial;
};
