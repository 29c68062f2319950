// What the program sees of a tunnel: connect, hang up, is it still up, and the last failure.
#pragma once

#include <atomic>
#include <mutex>

#include "kit/sstring.h"
#include "platform/types.h"

class IVpn {
public:
    virtual ~IVpn() = default;

    // 1 when the tunnel is up and its adapter found, 0 otherwise.
    virtual int Connect() = 0;
    // Hangs the connection up completely; always 1.
    virtual int Disconnect() = 0;
    // 1 while the entry is among the active RAS connections; 0 with the reason in the error
    // text otherwise.
    virtual int IsConnected() = 0;

    // The last failure: a RAS number, or 107 when the adapter list could not be read.
    int GetErrorCode() const {
        std::lock_guard<std::mutex> lock(m_errorLock);
        return m_nError;
    }
    SOUI::SStringW GetErrorText() const {
        std::lock_guard<std::mutex> lock(m_errorLock);
        return m_strError;
    }
    // Interface index of the tunnel's adapter, set by a successful connect.
    plat::DWORD GetAdapterIndex() const { return m_dwAdapterIndex.load(); }

protected:
    IVpn() = default;

    void SetError(int code, const SOUI::SStringW& text) {
        std::lock_guard<std::mutex> lock(m_errorLock);
        m_nError = code;
        m_strError = text;
    }
    void SetErrorText(const SOUI::SStringW& text) {
        std::lock_guard<std::mutex> lock(m_errorLock);
        m_strError = text;
    }
    void SetAdapterIndex(plat::DWORD index) { m_dwAdapterIndex.store(index); }

private:
    mutable std::mutex m_errorLock;
    SOUI::SStringW m_strError;
    int m_nError = 0;
    std::atomic<plat::DWORD> m_dwAdapterIndex{0};
};
