/*
 * Carries the steps the three RAS tunnels share. The phonebook entry gets the server address, the
 * subclass dials through m_dial, and FinishConnect turns the dial result into Connect's result. It
 * does this by looking up the mode's adapter in the system's adapter list and keeping its index.
 * Disconnect hangs up the dialled handle while a second thread hangs up any connection still
 * listed under the entry name, and it waits for that thread before clearing the handle.
 * IsConnected and GetStatistics pass through to m_dial.
 */
#include "tunnel/pppp.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/ini_file.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/iphlp.h"
#include "platform/thread.h"

using SOUI::SStringW;

namespace {

// Hang-up polls the status at most 11 times, 200 ms apart (about 2.2 s); the watch thread runs at
// most 12 rounds of 100 ms.
constexpr int kStatusPolls = 11;
constexpr plat::DWORD kStatusPollMs = 200;
constexpr int kWatchRounds = 12;
constexpr plat::DWORD kWatchRoundMs = 100;
constexpr int kAdapterListError = 107;

}  // namespace

// m_dial takes the members, not the moved-from parameters; it is declared after them, so they are
// already filled when it is built.
CPppp::CPppp(SStringW entryName, SStringW phonebook, SStringW server, SStringW user,
             SStringW password)
    : m_strServer(std::move(server)),
      m_strUser(std::move(user)),
      m_strPassword(std::move(password)),
      m_strEntryName(std::move(entryName)),
      m_strPhonebook(std::move(phonebook)),
      m_dial(m_strEntryName, m_strPhonebook, m_strServer, m_strUser, m_strPassword) {}

void CPppp::WritePhoneNumber() {
    CIniFile phonebook(m_strPhonebook, true);
    phonebook.WriteString(m_strEntryName, L"PhoneNumber", m_strServer);
}

int CPppp::FinishConnect(bool dialled, int error, const char* adapterGuid) {
    if (!dialled) {
        SetError(error, m_dial.GetErrorText());
        return 0;
    }
    // A dial that succeeded but has no matching adapter is hung up. A plain no-match sets no error
    // text of its own.
    if (!FindAdapterIndex(adapterGuid)) {
        Disconnect();
        return 0;
    }
    return 1;
}

bool CPppp::FindAdapterIndex(const std::string& guid) {
    // Starts with room for one adapter. On overflow, the byte count needed becomes an adapter
    // count of at least one, and the list is asked for once more; e.g. three times
    // kIpAdapterInfoSize gives three entries.
    std::vector<plat::IpAdapterInfo> adapters(1);
    plat::DWORD bytes = plat::kIpAdapterInfoSize;
    plat::DWORD result = plat::IpHelper().GetAdaptersInfo(&adapters, &bytes);
    if (result == plat::kErrorBufferOverflow) {
        adapters.assign(std::max<plat::DWORD>(1, bytes / plat::kIpAdapterInfoSize),
                        plat::IpAdapterInfo());
        result = plat::IpHelper().GetAdaptersInfo(&adapters, &bytes);
    }
    if (result != 0) {
        SetError(kAdapterListError, SStringW(plat::FormatW(L"GetAdaptersInfo  %d", result)));
        return false;
    }
    for (const plat::IpAdapterInfo& adapter : adapters) {
        // The first adapter whose name contains the GUID text wins.
        if (adapter.adapterName.find(guid) != std::string::npos) {
            SetAdapterIndex(adapter.index);
            return true;
        }
    }
    return false;
}

int CPppp::Disconnect() {
    // The watch thread starts first, so it sweeps listed connections while this thread hangs up
    // and polls its own handle.
    plat::ThreadHandle watch =
        plat::ThreadHandle::Start([this] { return HangUpWatchThread(this); });

    const plat::HRASCONN handle = m_dial.GetHandle();
    if (handle != 0) {
        plat::Ras().HangUp(handle);
        // Stops once the handle reads invalid, meaning the connection is gone, or after 11 polls.
        for (int i = 0; i < kStatusPolls; ++i) {
            plat::RasConnStatus status;
            if (plat::Ras().GetConnectStatus(handle, &status) == plat::kErrorInvalidHandle)
                break;
            plat::Sleep(kStatusPollMs);
        }
    }

    // Waits without limit; the watch loop ends after at most 12 rounds.
    watch.Wait(plat::kInfinite);
    // Cleared once the watch thread has ended, so only this thread touches the handle.
    m_dial.ClearHandle();
    return 1;
}

plat::DWORD CPppp::HangUpWatchThread(CPppp* self) {
    // Each round looks up the entry name and ends the loop as soon as the entry is no longer
    // listed or the lookup fails.
    for (int round = 0; round < kWatchRounds; ++round) {
        plat::HRASCONN shown = 0;
        if (!self->m_dial.GetState(&shown))
            break;
        // Hung up by the handle the system listed: no command line carries the entry name.
        plat::Ras().HangUp(shown);
        plat::Sleep(kWatchRoundMs);
    }
    return 0;
}

int CPppp::IsConnected() {
    // Connected means the entry is among the active connections; otherwise the lookup's error text
    // is copied to the tunnel's own error.
    if (m_dial.GetState())
        return 1;
    SetErrorText(m_dial.GetErrorText());
    return 0;
}

bool CPppp::GetStatistics(int& sent, int& received) {
    return m_dial.GetStatistics(sent, received);
}
