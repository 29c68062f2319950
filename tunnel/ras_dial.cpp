/*
 * Wraps the RAS dial for one phonebook entry. Each mode's entry point records the entry name and
 * phonebook under m_lock, and all of them end in Dial. The L2TP entry point first stores the
 * pre-shared key as the entry's credentials. Dial dials with the account and keeps the handle it
 * gets in m_hConn. GetState finds the entry among the active connections by name, while HangUp and
 * GetStatistics work on the kept handle. Every failure leaves its text in m_strError, which the
 * tunnel reads through GetErrorText.
 */
#include "tunnel/ras_dial.h"

#include <utility>

#include "common/masked_logger.h"
#include "common/user_state.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/thread.h"
#include "tunnel/ras_lookup.h"

using SOUI::SStringW;

namespace {

constexpr plat::DWORD kErrorTextChars = 256;
constexpr int kHangUpPolls = 11;
constexpr plat::DWORD kHangUpPollMs = 200;

}  // namespace

CRasDial::CRasDial(SStringW entryName, SStringW phonebook, SStringW server, SStringW user,
                   SStringW password)
    : m_strEntryName(std::move(entryName)),
      m_strPhonebook(std::move(phonebook)),
      m_strServer(std::move(server)),
      m_strUser(std::move(user)),
      m_strPassword(std::move(password)) {}

bool CRasDial::Dial(SStringW entryName, SStringW phonebook, SStringW /*server*/, SStringW user,
                    SStringW password, int& error) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_strEntryName = entryName;
    }
    plat::RasDialParams params;
    params.size = plat::kRasDialParamsSize;
    params.entryName = entryName.str();
    params.userName = user.str();
    params.password = password.str();

    g_logger->Info(L"开始拨号");
    // Cleared before the dial, so HangUp and GetStatistics see no handle while the dial runs.
    m_hConn.store(0);
    plat::HRASCONN handle = 0;
    plat::DWORD result = plat::Ras().Dial(phonebook.str(), params, &handle);
    g_logger->Info(L"拨号完成");
    // A rejected structure size is retried once with the older size.
    if (result == plat::kRasInvalidSize) {
        params.size = plat::kRasDialParamsSizeOld;
        result = plat::Ras().Dial(phonebook.str(), params, &handle);
    }
    m_hConn.store(handle);
    if (result == 0)
        return true;

    // The error is reported first. Any handle the failed dial handed back is then hung up, and
    // m_hConn goes back to 0.
    ReportDialError(result, error);
    if (handle != 0)
        plat::Ras().HangUp(handle);
    m_hConn.store(0);
    return false;
}

bool CRasDial::DialPptp(SStringW entryName, SStringW phonebook, SStringW server, SStringW user,
                        SStringW password, int& error) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_strPhonebook = phonebook;
        m_strEntryName = entryName;
    }
    return Dial(std::move(entryName), std::move(phonebook), std::move(server), std::move(user),
                std::move(password), error);
}

bool CRasDial::DialIkev2(SStringW entryName, SStringW phonebook, SStringW server, SStringW user,
                         SStringW password, int& error) {
    // Nothing mode-specific is passed to the dial; the entry in the phonebook decides the tunnel
    // type.
    return DialPptp(std::move(entryName), std::move(phonebook), std::move(server), std::move(user),
                    std::move(password), error);
}

bool CRasDial::DialL2tp(SStringW entryName, SStringW phonebook, SStringW server, SStringW user,
                        SStringW password, SStringW preSharedKey, int& error) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_strEntryName = entryName;
        m_strPhonebook = phonebook;
    }
    plat::RasCredentials credentials;
    credentials.size = plat::kRasCredentialsSize;
    // Only the pre-shared key is set: the mask names it alone, and the key travels in the password
    // field.
    credentials.mask = plat::kRascmPreSharedKey;
    credentials.userName = user.str();
    credentials.password = preSharedKey.str();
    const plat::DWORD stored =
        plat::Ras().SetCredentials(phonebook.str(), entryName.str(), credentials, false);
    if (stored != 0) {
        // A key that cannot be stored is a RAS failure like a dial's: number and text.
        ReportDialError(stored, error);
        return false;
    }
    return Dial(std::move(entryName), std::move(phonebook), std::move(server), std::move(user),
                std::move(password), error);
}

// Looks up the current entry name. Found gives true and the handle when asked. A single other
// connection returns false and leaves the error text as it was. A failed size query and no match
// each set their own text.
bool CRasDial::GetState(plat::HRASCONN* found) {
    const RasLookup lookup = FindRasConnection(GetEntryName().str());
    switch (lookup.outcome) {
        case RasLookup::Outcome::kFound:
            if (found)
                *found = lookup.handle;
            return true;
        case RasLookup::Outcome::kOtherSingle:
            return false;  // the error text stays as it was
        case RasLookup::Outcome::kSizeQueryFailed:
            SetErrorText(SStringW(plat::FormatW(
                L"The operation failed to acquire the buffer size ! %d ", lookup.error)));
            return false;
        case RasLookup::Outcome::kNotFound:
            break;
    }
    SetErrorText(L"not find vpn");
    return false;
}

// With no kept handle it returns 0 without calling RAS. Otherwise it hangs up, polls at most 11
// times 200 ms apart until the handle reads invalid, clears the handle and returns the hang-up
// result.
plat::DWORD CRasDial::HangUp() {
    const plat::HRASCONN handle = m_hConn.load();
    if (handle == 0)
        return 0;
    const plat::DWORD result = plat::Ras().HangUp(handle);
    for (int i = 0; i < kHangUpPolls; ++i) {
        plat::RasConnStatus status;
        if (plat::Ras().GetConnectStatus(handle, &status) == plat::kErrorInvalidHandle)
            break;
        plat::Sleep(kHangUpPollMs);
    }
    m_hConn.store(0);
    return result;
}

bool CRasDial::GetStatistics(int& sent, int& received) {
    const plat::HRASCONN handle = m_hConn.load();
    if (handle == 0)
        return false;
    plat::RasStats stats;
    stats.size = plat::kRasStatsSize;
    // No handle, or a failed query, returns false and leaves sent and received untouched.
    if (plat::Ras().GetConnectionStatistics(handle, &stats) != 0)
        return false;
    sent = static_cast<int>(stats.bytesXmited);
    received = static_cast<int>(stats.bytesRcved);
    return true;
}

SStringW CRasDial::GetErrorText() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strError;
}

SStringW CRasDial::GetEntryName() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strEntryName;
}

void CRasDial::SetErrorText(const SStringW& text) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_strError = text;
}

// The code goes to the global last dial error and to the caller. The RAS text for it, up to 256
// characters, becomes m_strError.
void CRasDial::ReportDialError(plat::DWORD code, int& error) {
    g_nLastDialError = static_cast<int>(code);
    error = static_cast<int>(code);
    std::wstring text;
    plat::Ras().GetErrorString(code, &text, kErrorTextChars);
    SetErrorText(SStringW(text));
}
