// The connection manager: turns a request to connect to a server node into a tunnel. For each
// attempt it hangs up leftover connections of ours, picks the credentials and the mode, writes
// the mode's phonebook from its template, dials through the mode's tunnel object and deletes
// the phonebook again. It keeps the chosen mode in user.ini.
//
// Threads: Connect runs on the connect worker; Disconnect (the stop) may run beside it on
// another thread; the monitor takes the tunnel object through GetVpn.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "kit/sstring.h"
#include "platform/ras.h"
#include "platform/types.h"
#include "tunnel/dial_target.h"
#include "tunnel/vpn.h"

class CProxyManage {
public:
    CProxyManage();
    ~CProxyManage();
    CProxyManage(const CProxyManage&) = delete;
    CProxyManage& operator=(const CProxyManage&) = delete;

    // One attempt; 1 connected, 0 failed (GetError and GetErrorText tell why) or stopped
    // (IsStopping() true, the error fields left as they were).
    int Connect(const DialTarget& node);
    // Creates the mode's tunnel object and dials it; 1 / 0.
    int Dial(int mode);
    int CreateIkev2();
    int CreateL2tp();
    int CreatePptp();
    // Writes the mode's phonebook template (Windows 10 form when the system version text
    // starts with "10,0,") to the phonebook path; false for a missing template or a file that
    // cannot be created.
    bool WritePhonebook(int mode);
    // Whether an active RAS connection's entry name contains "BRIMLA"; its name (and handle,
    // when asked) out.
    bool FindBrandConnection(SOUI::SStringW& entryName, plat::HRASCONN* handle = nullptr);

    void LoadMode();
    void SaveMode();
    void SaveAutoMode(int flag);
    // Modes outside 0 to 2 are ignored.
    void SetMode(int mode);
    int GetMode() const { return m_nMode.load(); }
    int GetAutoMode() const { return m_bAutoMode.load(); }
    // "模式1" ... of the mode of the last successful connection; "" before the first one.
    SOUI::SStringW GetCurrentModeName() const;
    SOUI::SStringW GetModeName(int mode) const;
    int GetUsedMode() const { return m_nUsedMode.load(); }

    void SetAccount(const SOUI::SStringW& user, const SOUI::SStringW& password, int userId);
    // The stop: sets the stopping flag and hangs the current tunnel up; 1.
    int Disconnect();
    // The end of a tunnel that is gone already: only its connected time is taken.
    void TakeConnectedTime();
    bool GetStatistics(int& sent, int& received);

    // The system's version text the template choice reads ("10,0,19045" ...).
    void SetOsVersion(const SOUI::SStringW& version);
    SOUI::SStringW GetOsVersion() const;

    // The tunnel object of the current attempt (null when none); it stays valid for the
    // holder even when the next attempt replaces it.
    std::shared_ptr<IVpn> GetVpn() const;
    // The node of the current attempt (a copy).
    DialTarget GetNode() const;

    int GetError() const;
    SOUI::SStringW GetErrorText() const;
    // The monitor writes the dropped tunnel's text here.
    void SetErrorText(const SOUI::SStringW& text);

    plat::DWORD GetConnectTick() const { return m_dwConnectTick.load(); }
    plat::DWORD GetConnectedMs() const { return m_dwConnectedMs.load(); }
    bool IsActive() const { return m_bActive.load() != 0; }
    bool IsStopping() const { return m_bStopping.load() != 0; }
    const SOUI::SStringW& GetPhonebookPath() const { return m_strPhonebook; }

private:
    void DeletePhonebook() const;
    SOUI::SStringW DialUser() const;
    SOUI::SStringW DialPassword() const;

    std::atomic<plat::DWORD> m_dwConnectTick{0};
    std::atomic<plat::DWORD> m_dwConnectedMs{0};
    SOUI::SStringW m_strError;
    int m_nError = 0;
    std::atomic<int> m_nMode{0};
    std::atomic<int> m_nUsedMode{-1};
    std::atomic<int> m_bAutoMode{1};
    std::shared_ptr<IVpn> m_pVpn;  // guarded by m_cs
    DialTarget m_node;
    int m_nUserId = 0;
    SOUI::SStringW m_strDialUser;
    SOUI::SStringW m_strUser;
    SOUI::SStringW m_strPassword;
    SOUI::SStringW m_strDialPassword;
    SOUI::SStringW m_strPhonebook;
    SOUI::SStringW m_strOsVersion;
    std::atomic<int> m_bActive{0};
    std::atomic<int> m_bStopping{0};
    mutable std::mutex m_cs;    // creation, deletion and hang-up of the tunnel object
    mutable std::mutex m_data;  // the texts and the node
    std::map<int, SOUI::SStringW> m_modeNames;
};
