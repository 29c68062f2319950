// Certificates: base64 decoding and certificate parsing (real, OpenSSL) and the
// system certificate stores (simulated), shaped like the CryptoAPI calls.
// Calls return 0 or the error the system would report (a Win32 number or an
// HRESULT as DWORD).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

using HCERTSTORE = uintptr_t;

constexpr DWORD kCryptStringBase64 = 1;
constexpr DWORD kX509AsnEncoding = 0x00000001;
constexpr DWORD kPkcs7AsnEncoding = 0x00010000;

constexpr DWORD kCertStoreProvSystemW = 10;
constexpr DWORD kCertSystemStoreCurrentUser = 0x00010000;
constexpr DWORD kCertSystemStoreLocalMachine = 0x00020000;
constexpr DWORD kCertStoreOpenExistingFlag = 0x00004000;
constexpr DWORD kCertStoreReadonlyFlag = 0x00008000;

constexpr DWORD kCertStoreAddNew = 1;
constexpr DWORD kCertStoreAddUseExisting = 2;
constexpr DWORD kCertStoreAddReplaceExisting = 3;

constexpr DWORD kCertFindSubjectStrW = 0x00080007;

// Usages of a certificate (object identifiers).
inline constexpr char kOidServerAuth[] = "1.3.6.1.5.5.7.3.1";  // szOID_PKIX_KP_SERVER_AUTH
inline constexpr char kOidIkeIntermediate[] =
    "1.3.6.1.5.5.8.2.2";  // szOID_IPSEC_KP_IKE_INTERMEDIATE

constexpr DWORD kErrorInvalidData = 13;
constexpr DWORD kCryptENotFound = 0x80092004u;
constexpr DWORD kCryptEExistsCode = 0x80092005u;
constexpr DWORD kCryptEAsn1BadTag = 0x8009310Bu;

// A parsed certificate.
struct CertContext {
    std::vector<BYTE> encoded;  // DER
    std::string sha1;           // thumbprint, upper-case hex
    std::wstring subject;       // e.g. "C=CN, O=Example, CN=Example VPN CA"
    std::wstring issuer;
};

// Decodes base64 text (line breaks and blanks allowed). length 0 means the
// text runs to its first NUL. buffer may be null: *bytes gets the decoded
// size. Too little room: 234. Not base64: 13.
DWORD CryptStringToBinaryA(const char* text, DWORD length, DWORD flags, BYTE* buffer, DWORD* bytes);

// Parses DER bytes; CRYPT_E_ASN1_BADTAG for anything that is not a certificate.
DWORD CertCreateCertificateContext(DWORD encoding, const BYTE* data, DWORD bytes,
                                   CertContext* context);

class ICertStore {
public:
    virtual ~ICertStore() = default;

    // Opens a system store ("ROOT", "CA", "MY") of the current user or the
    // machine. 5 when a machine store is opened for writing without the right;
    // 2 for an unknown store opened with kCertStoreOpenExistingFlag.
    virtual DWORD CertOpenStore(DWORD provider, DWORD encoding, DWORD flags,
                                const std::wstring& name, HCERTSTORE* store) = 0;
    // The current user's store, which also shows the machine's certificates.
    virtual DWORD CertOpenSystemStore(const std::wstring& name, HCERTSTORE* store) = 0;
    virtual DWORD CertCloseStore(HCERTSTORE store) = 0;

    // kCertStoreAddNew: CRYPT_E_EXISTS when a certificate with the same
    // thumbprint is present.
    virtual DWORD CertAddCertificateContextToStore(HCERTSTORE store, const CertContext& context,
                                                   DWORD disposition) = 0;
    // kCertFindSubjectStrW: the first certificate whose subject contains text
    // (case-insensitive). CRYPT_E_NOT_FOUND when none does.
    virtual DWORD CertFindCertificateInStore(HCERTSTORE store, DWORD encoding, DWORD findType,
                                             const std::wstring& text, CertContext* found) = 0;

    // Sets the enhanced-key-usage property of the stored certificate with the thumbprint
    // (CertSetEnhancedKeyUsage: CERT_ENHKEY_USAGE_PROP_ID), which limits what the system trusts
    // it for, whatever its own extensions say. CRYPT_E_NOT_FOUND when the store does not hold
    // it; 87 for a thumbprint that is not 40 hex digits.
    virtual DWORD CertSetEnhancedKeyUsage(HCERTSTORE store, const std::string& sha1,
                                          const std::vector<std::string>& usages) = 0;
    // The usages of that property, as stored: CRYPT_E_NOT_FOUND when the store does not hold
    // the certificate or it has no such property.
    virtual DWORD CertGetEnhancedKeyUsage(HCERTSTORE store, const std::string& sha1,
                                          std::vector<std::string>* usages) = 0;
};

// The backend in use (the simulated stores on this system).
ICertStore& CertStore();

}  // namespace plat
