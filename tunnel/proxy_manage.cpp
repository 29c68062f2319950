/*
 * Runs each connect attempt. Connect stores the node, hangs up leftover connections whose entry
 * name carries the brand text, picks the dial account and a mode the node supports, and calls
 * Dial. Dial replaces the tunnel object under m_cs, writes the mode's phonebook from a resource
 * template, builds the CIkev2, CL2tp or CPp2p object, dials it and deletes the phonebook file.
 * Between these steps it checks m_bStopping, which Disconnect sets from another thread, so a stop
 * ends the attempt. The chosen mode and the auto-mode flag are read from and written to the
 * encoded user.ini.
 */
#include "tunnel/proxy_manage.h"

#include <utility>

#include "common/app_info.h"
#include "common/encoded_ini_file.h"
#include "common/log_buffer.h"
#include "common/masked_logger.h"
#include "common/scrambler_keys.h"
#include "common/service_settings.h"
#include "platform/fs.h"
#include "platform/resources.h"
#include "platform/thread.h"
#include "tunnel/ikev2.h"
#include "tunnel/l2tp.h"
#include "tunnel/pp2p.h"
#include "tunnel/proxy_mode.h"
#include "tunnel/ras_lookup.h"

using SOUI::SStringW;

namespace {

constexpr int kSweepRounds = 12;
constexpr plat::DWORD kSweepRoundMs = 100;
const wchar_t kUserIni[] = L"user.ini";
const char kStatusSection[] = "status";

}  // namespace

// The phonebook is Skin.dat beside the executable; m_modeNames gets keys 0 to 2 from the mode
// table.
CProxyManage::CProxyManage() {
    LoadMode();
    m_strPhonebook = GetExeDirectory() + L"\\" + L"Skin.dat";
    for (int mode = 0; mode < kProxyModeCount; ++mode)
        m_modeNames[mode] = GetProxyModeInfo(mode)->displayName;
}

CProxyManage::~CProxyManage() = default;

int CProxyManage::Connect(const DialTarget& node) {
    {
        std::lock_guard<std::mutex> lock(m_data);
        m_node = node;
    }
    m_bActive = 1;
    // Clearing the stop here means a stop from an earlier attempt no longer counts for this one.
    m_bStopping = 0;
    m_dwConnectTick = 0;
    m_dwConnectedMs = 0;

    CLogBuffer* log = CLogBuffer::GetInstance();
    SStringW leftover;
    plat::HRASCONN handle = 0;
    // At most 12 rounds: each hangs up one listed connection and waits 100 ms, with no wait after
    // the twelfth, and the loop ends as soon as none is listed.
    for (int round = 1; FindBrandConnection(leftover, &handle); ++round) {
        log->Add(SStringW(L"代理链接 已经存在 :") + leftover);
        // Hung up by the listed handle: the name of a connection is never put on a command
        // line.
        plat::Ras().HangUp(handle);
        if (round == kSweepRounds)
            break;
        plat::Sleep(kSweepRoundMs);
    }

    {
        std::lock_guard<std::mutex> lock(m_data);
        // Server type "1", in any case, dials with the node's own account copies; every other type
        // uses the account from SetAccount.
        if (node.server_type.CompareNoCase(L"1") == 0) {
            m_strDialUser = node.vn_copy;
            m_strDialPassword = node.vp_copy;
        } else {
            m_strDialUser = m_strUser;
            m_strDialPassword = m_strPassword;
        }
    }

    const int chosen = m_nMode.load();
    int mode = chosen;
    // An unsupported chosen mode falls back to the lowest supported one, and with none supported
    // the chosen mode stays; e.g. chosen 0 and flags {0,1,1} dial mode 1.
    if (node.mode_supported[mode] == 0) {
        for (int k = 0; k < kProxyModeCount; ++k) {
            if (node.mode_supported[k] != 0) {
                mode = k;
                break;
            }
        }
    }

    // The log counts the chosen mode from 1, even when a fallback mode is dialled.
    log->AddFormat(L"代理开始： 模式%d", chosen + 1);
    const int result = Dial(mode);
    if (result == 1) {
        log->AddFormat(L"代理成功： 模式%d", chosen + 1);
        // GetCurrentModeName reads the dialled mode from here, and the tick marks the start of the
        // connected time.
        m_nUsedMode = mode;
        m_dwConnectTick = plat::GetTickCount();
    } else {
        log->AddFormat(L"模式%d代理失败: %d %s", chosen + 1, GetError(), GetErrorText().str());
    }
    return result;
}

int CProxyManage::Dial(int mode) {
    {
        std::lock_guard<std::mutex> lock(m_cs);
        // Dropped before the stop check, so a stopped attempt leaves GetVpn returning null.
        m_pVpn.reset();
    }
    if (m_bStopping)
        return 0;

    std::shared_ptr<IVpn> vpn;
    {
        std::lock_guard<std::mutex> lock(m_cs);
        // An unknown mode creates nothing, so Dial returns 0 without setting an error.
        switch (mode) {
            case PROXY_MODE_IKEV2:
                CreateIkev2();
                break;
            case PROXY_MODE_L2TP:
                CreateL2tp();
                break;
            case PROXY_MODE_PPTP:
                CreatePptp();
                break;
            default:
                break;
        }
        vpn = m_pVpn;
    }
    if (!vpn)
        return 0;
    // A stop during creation: the phonebook written by Create* is removed before returning.
    if (m_bStopping) {
        DeletePhonebook();
        return 0;
    }

    const plat::DWORD start = plat::GetTickCount();
    // Runs outside m_cs, so Disconnect can take the lock and hang up while the dial is in
    // progress.
    const int result = vpn->Connect();
    g_logger->Trace(L"proxy time: %d", plat::GetTickCount() - start);
    // The phonebook file is needed only during the dial and is deleted whatever the result.
    DeletePhonebook();

    {
        // A stop that came while the dial ran finds no connection to hang up yet; the
        // connection the dial then made is hung up here, so a stop never leaves a tunnel up.
        std::lock_guard<std::mutex> lock(m_cs);
        if (m_bStopping) {
            if (result == 1)
                vpn->Disconnect();
            return 0;
        }
    }
    if (result == 1)
        return 1;
    // Failure details are copied from the tunnel object only for an attempt that was not stopped.
    std::lock_guard<std::mutex> lock(m_data);
    m_nError = vpn->GetErrorCode();
    m_strError = vpn->GetErrorText();
    return 0;
}

int CProxyManage::CreateIkev2() {
    WritePhonebook(PROXY_MODE_IKEV2);
    // The node is read as a copy under m_data, and the account is the one Connect picked.
    const DialTarget node = GetNode();
    m_pVpn = std::make_shared<CIkev2>(GetProxyModeInfo(PROXY_MODE_IKEV2)->entryName, m_strPhonebook,
                                      SStringW(node.server_ip), DialUser(), DialPassword());
    return 1;
}

int CProxyManage::CreateL2tp() {
    WritePhonebook(PROXY_MODE_L2TP);
    const DialTarget node = GetNode();
    // Nodes that bring no key use the deployment's (service.ini).
    const SStringW key =
        node.l2tp_key.IsEmpty() ? SStringW(GetServiceSettings().l2tpPreSharedKey) : node.l2tp_key;
    m_pVpn = std::make_shared<CL2tp>(GetProxyModeInfo(PROXY_MODE_L2TP)->entryName, m_strPhonebook,
                                     SStringW(node.server_ip), DialUser(), DialPassword(), key);
    return 1;
}

int CProxyManage::CreatePptp() {
    WritePhonebook(PROXY_MODE_PPTP);
    const DialTarget node = GetNode();
    m_pVpn = std::make_shared<CPp2p>(GetProxyModeInfo(PROXY_MODE_PPTP)->entryName, m_strPhonebook,
                                     SStringW(node.server_ip), DialUser(), DialPassword());
    return 1;
}

bool CProxyManage::WritePhonebook(int mode) {
    bool win10 = false;
    {
        std::lock_guard<std::mutex> lock(m_data);
        m_strOsVersion.Trim();
        win10 = m_strOsVersion.Find(L"10,0,") == 0;
    }
    const ProxyModeInfo* info = GetProxyModeInfo(mode);
    if (!info)
        return false;
    g_logger->Info(win10 ? L"Win10" : L"Win7");

    const plat::res::Resource pbk =
        plat::res::Find(kPhonebookResourceType, win10 ? info->templateWin10 : info->templateWin7,
                        plat::res::kLangZhCn);
    if (!pbk)
        return false;
    plat::fs::File file;
    // Always creates a new file, replacing one left from before; only the open is checked, not the
    // write.
    if (plat::fs::OpenShared(m_strPhonebook.str(), plat::fs::OpenMode::kCreateAlways, false,
                             &file) != 0) {
        return false;
    }
    file.Write(pbk.data(), pbk.size());
    file.Close();
    return true;
}

bool CProxyManage::FindBrandConnection(SStringW& entryName, plat::HRASCONN* handle) {
    const RasLookup lookup = FindRasConnection(kBrandEntryText);
    // Only a found connection counts; every other lookup outcome reads as none.
    if (lookup.outcome != RasLookup::Outcome::kFound)
        return false;
    entryName = SStringW(lookup.entryName);
    if (handle)
        *handle = lookup.handle;
    return true;
}

void CProxyManage::LoadMode() {
    // Missing keys read as AUTOMODE "0" and MODE "1". AUTOMODE is stored inverted, so "1" gives
    // m_bAutoMode 0 and any other text gives 1. MODE "1" to "3" maps to 0 to 2; other text leaves
    // m_nMode as it was.
    const CEncodedIniFile store(kUserIni, StoreKey());
    const SStringW autoMode = store.Read(L"0", kStatusSection, "AUTOMODE");
    m_bAutoMode = autoMode == L"1" ? 0 : 1;
    const SStringW mode = store.Read(L"1", kStatusSection, "MODE");
    if (mode == L"3")
        m_nMode = 2;
    else if (mode == L"2")
        m_nMode = 1;
    else if (mode == L"1")
        m_nMode = 0;
}

void CProxyManage::SaveMode() {
    // Stores the mode counted from 1, as LoadMode reads it back; a mode with no row writes an
    // empty value.
    static const wchar_t* const kValues[kProxyModeCount] = {L"1", L"2", L"3"};
    const int mode = m_nMode.load();
    const SStringW value = GetProxyModeInfo(mode) ? kValues[mode] : L"";
    CEncodedIniFile(kUserIni, StoreKey()).Write(value, kStatusSection, "MODE");
}

void CProxyManage::SaveAutoMode(int flag) {
    m_bAutoMode = flag;
    // Inverted, as LoadMode expects: a nonzero flag is stored as "0".
    CEncodedIniFile(kUserIni, StoreKey())
        .Write(flag != 0 ? L"0" : L"1", kStatusSection, "AUTOMODE");
}

void CProxyManage::SetMode(int mode) {
    if (!GetProxyModeInfo(mode))
        return;
    m_nMode = mode;
    SaveMode();
}

SStringW CProxyManage::GetCurrentModeName() const {
    return GetModeName(m_nUsedMode.load());
}

SStringW CProxyManage::GetModeName(int mode) const {
    const auto it = m_modeNames.find(mode);
    return it == m_modeNames.end() ? SStringW() : it->second;
}

void CProxyManage::SetAccount(const SStringW& user, const SStringW& password, int userId) {
    std::lock_guard<std::mutex> lock(m_data);
    m_strUser = user;
    m_strPassword = password;
    m_nUserId = userId;
}

int CProxyManage::Disconnect() {
    // Set before taking m_cs, so Dial's checks see the stop even while this thread waits for the
    // lock.
    m_bStopping = 1;
    std::lock_guard<std::mutex> lock(m_cs);
    // Only an active attempt with a tunnel object is hung up; clearing m_bActive makes a second
    // stop do nothing more.
    if (m_bActive && m_pVpn) {
        m_pVpn->Disconnect();
        m_bActive = 0;
        m_dwConnectedMs = plat::GetTickCount() - m_dwConnectTick.load();
    }
    return 1;
}

void CProxyManage::TakeConnectedTime() {
    m_dwConnectedMs = plat::GetTickCount() - m_dwConnectTick.load();
}

bool CProxyManage::GetStatistics(int& sent, int& received) {
    // Statistics exist only for the RAS tunnel classes; any other IVpn, or none, gives false.
    const std::shared_ptr<CPppp> tunnel = std::dynamic_pointer_cast<CPppp>(GetVpn());
    return tunnel && tunnel->GetStatistics(sent, received);
}

void CProxyManage::SetOsVersion(const SStringW& version) {
    std::lock_guard<std::mutex> lock(m_data);
    m_strOsVersion = version;
}

SStringW CProxyManage::GetOsVersion() const {
    std::lock_guard<std::mutex> lock(m_data);
    return m_strOsVersion;
}

std::shared_ptr<IVpn> CProxyManage::GetVpn() const {
    std::lock_guard<std::mutex> lock(m_cs);
    return m_pVpn;
}

DialTarget CProxyManage::GetNode() const {
    std::lock_guard<std::mutex> lock(m_data);
    return m_node;
}

int CProxyManage::GetError() const {
    std::lock_guard<std::mutex> lock(m_data);
    return m_nError;
}

SStringW CProxyManage::GetErrorText() const {
    std::lock_guard<std::mutex> lock(m_data);
    return m_strError;
}

void CProxyManage::SetErrorText(const SStringW& text) {
    std::lock_guard<std::mutex> lock(m_data);
    m_strError = text;
}

void CProxyManage::DeletePhonebook() const {
    plat::fs::DeleteFile(m_strPhonebook.str());
}

SStringW CProxyManage::DialUser() const {
    std::lock_guard<std::mutex> lock(m_data);
    return m_strDialUser;
}

SStringW CProxyManage::DialPassword() const {
    std::lock_guard<std::mutex> lock(m_data);
    return m_strDialPassword;
}
