/*
 * Decodes base64 text to DER, builds a certificate context, adds it to the local machine's root
 * store, records its thumbprint and narrows its usages. Each failing step stores a formatted error
 * text and returns -1. The platform calls here report success as 0 and failure as a nonzero code.
 * FindVpnCa only looks up the root store by subject.
 */
#include "tunnel/cert_install.h"

#include <cstring>
#include <vector>

#include "platform/certstore.h"
#include "platform/format.h"
#include "tunnel/restore_record.h"

using SOUI::SStringW;

namespace {

// The same encoding mask serves both building the context and searching by subject.
constexpr plat::DWORD kEncoding = plat::kX509AsnEncoding | plat::kPkcs7AsnEncoding;

}  // namespace

int CCertInstall::Install(const char* base64) {
    // A null pointer is read as empty text, so strlen never sees null.
    const char* text = base64 ? base64 : "";
    const plat::DWORD length = static_cast<plat::DWORD>(std::strlen(text));
    plat::DWORD bytes = 0;
    // With no buffer, this first call only asks for the decoded size; a size of zero counts as
    // failure.
    if (const plat::DWORD result =
            plat::CryptStringToBinaryA(text, length, plat::kCryptStringBase64, nullptr, &bytes);
        result != 0 || bytes == 0) {
        m_strError = SStringW(plat::FormatW(L"cert 获取解码数据长度失败 %d", result));
        return -1;
    }
    // The second call fills the buffer and leaves in bytes the length that is then passed on.
    std::vector<plat::BYTE> der(bytes, 0);
    if (const plat::DWORD result =
            plat::CryptStringToBinaryA(text, length, plat::kCryptStringBase64, der.data(), &bytes);
        result != 0) {
        m_strError = SStringW(plat::FormatW(L"cert Base64解码失败 %d", result));
        return -1;
    }
    plat::CertContext context;
    if (const plat::DWORD result =
            plat::CertCreateCertificateContext(kEncoding, der.data(), bytes, &context);
        result != 0) {
        m_strError = SStringW(plat::FormatW(L"cert Base64CERT_CONTEXT结构转换失败 %d", result));
        return -1;
    }
    plat::ICertStore& stores = plat::CertStore();
    plat::HCERTSTORE store = 0;
    // The existing local machine "root" store is opened; it is not created.
    if (const plat::DWORD result = stores.CertOpenStore(
            plat::kCertStoreProvSystemW, 0,
            plat::kCertSystemStoreLocalMachine | plat::kCertStoreOpenExistingFlag, L"root", &store);
        result != 0) {
        m_strError = SStringW(plat::FormatW(L"cert CertOpenStore %d", result));
        return -1;
    }
    const plat::DWORD added =
        stores.CertAddCertificateContextToStore(store, context, plat::kCertStoreAddNew);
    // "Already exists" is accepted, so the stored copy still has its usages narrowed and the call
    // returns 1.
    if (added != 0 && added != plat::kCryptEExistsCode) {
        stores.CertCloseStore(store);
        // Any other refusal is a failure, never "installed".
        m_strError = SStringW(plat::FormatW(L"cert CertAddCertificateContextToStore %d", added));
        return -1;
    }
    // The uninstaller removes it by its thumbprint.
    RecordRootCertificate(context.sha1);
    // The stored copy, new or found, is trusted for the tunnels' servers only: server
    // authentication and IKE, not code signing or any other use.
    const plat::DWORD narrowed = stores.CertSetEnhancedKeyUsage(
        store, context.sha1, {plat::kOidServerAuth, plat::kOidIkeIntermediate});
    // The store is closed before the result is checked, so a narrowing failure does not leave it
    // open.
    stores.CertCloseStore(store);
    if (narrowed != 0) {
        m_strError = SStringW(plat::FormatW(L"cert CertSetEnhancedKeyUsage %d", narrowed));
        return -1;
    }
    // 0 means newly added and 1 means it was already present.
    return added == 0 ? 0 : 1;
}

int CCertInstall::FindVpnCa(const SStringW& /*unused*/) {
    plat::ICertStore& stores = plat::CertStore();
    plat::HCERTSTORE store = 0;
    // An open failure returns 0, the same as "not found"; only the error text tells the two apart.
    if (const plat::DWORD result = stores.CertOpenSystemStore(L"ROOT", &store); result != 0) {
        m_strError = SStringW(plat::FormatW(L"CertOpenSystemStore error: %d", result));
        return 0;
    }
    plat::CertContext found;
    const bool present = stores.CertFindCertificateInStore(
                             store, kEncoding, plat::kCertFindSubjectStrW, L"VPN CA", &found) == 0;
    stores.CertCloseStore(store);
    return present ? 1 : 0;
}
