// The dialer every tunnel object embeds: dials one entry of a phonebook file synchronously,
// keeps the connection's handle, turns a RAS failure into its number and the system's text,
// and tells whether its entry is among the machine's active RAS connections.
#pragma once

#include <atomic>
#include <mutex>

#include "kit/sstring.h"
#include "platform/ras.h"
#include "platform/types.h"

class CRasDial {
public:
    CRasDial(SOUI::SStringW entryName, SOUI::SStringW phonebook, SOUI::SStringW server,
             SOUI::SStringW user, SOUI::SStringW password);
    CRasDial(const CRasDial&) = delete;
    CRasDial& operator=(const CRasDial&) = delete;

    // Dials the entry; true when the connection is up. On a failure `error` gets the RAS
    // number, the error text the system's text for it, and g_nLastDialError the number;
    // `error` is left alone on success.
    bool Dial(SOUI::SStringW entryName, SOUI::SStringW phonebook, SOUI::SStringW server,
              SOUI::SStringW user, SOUI::SStringW password, int& error);
    bool DialPptp(SOUI::SStringW entryName, SOUI::SStringW phonebook, SOUI::SStringW server,
                  SOUI::SStringW user, SOUI::SStringW password, int& error);
    bool DialIkev2(SOUI::SStringW entryName, SOUI::SStringW phonebook, SOUI::SStringW server,
                   SOUI::SStringW user, SOUI::SStringW password, int& error);
    // Stores the entry's pre-shared key in the phonebook first; when that fails no dial is
    // made and the failure is reported like a dial's.
    bool DialL2tp(SOUI::SStringW entryName, SOUI::SStringW phonebook, SOUI::SStringW server,
                  SOUI::SStringW user, SOUI::SStringW password, SOUI::SStringW preSharedKey,
                  int& error);

    // Whether an active RAS connection's entry name contains the entry name; `found` (may be
    // null) gets that connection's handle.
    bool GetState(plat::HRASCONN* found = nullptr);

    // Hangs the dialled connection up and waits (at most 11 polls) until it is gone; the
    // result of the hang-up, 0 without a connection.
    plat::DWORD HangUp();
    bool GetStatistics(int& sent, int& received);

    SOUI::SStringW GetErrorText() const;
    SOUI::SStringW GetEntryName() const;
    plat::HRASCONN GetHandle() const { return m_hConn.load(); }
    void ClearHandle() { m_hConn.store(0); }

private:
    void SetErrorText(const SOUI::SStringW& text);
    void ReportDialError(plat::DWORD code, int& error);

    mutable std::mutex m_lock;  // the texts: the watch thread reads while a dial may store
    SOUI::SStringW m_strEntryName;
    SOUI::SStringW m_strPhonebook;
    SOUI::SStringW m_strServer;
    SOUI::SStringW m_strUser;
    SOUI::SStringW m_strPassword;
    std::atomic<plat::HRASCONN> m_hConn{0};
    SOUI::SStringW m_strError;
};
