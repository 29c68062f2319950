// Certificates through crypt32: base64 decoding, certificate parsing and the system stores.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <wincrypt.h>

#include <cstdio>
#include <vector>

#include "platform/certstore.h"
#include "platform/errors.h"

namespace plat {
namespace {

::HCERTSTORE Store(HCERTSTORE store) {
    // The layer's store handle is crypt32's handle cast, as the open methods produce it; this
    // casts it back.
    return reinterpret_cast<::HCERTSTORE>(store);
}

std::wstring NameText(const CERT_NAME_BLOB* name) {
    const ::DWORD type = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG;
    // The first call, with no buffer, returns the length needed including the terminator; the
    // vector holds at least one character so data() is always usable.
    const ::DWORD need =
        ::CertNameToStrW(X509_ASN_ENCODING, const_cast<CERT_NAME_BLOB*>(name), type, nullptr, 0);
    std::vector<wchar_t> text(need ? need : 1, L'\0');
    ::CertNameToStrW(X509_ASN_ENCODING, const_cast<CERT_NAME_BLOB*>(name), type, text.data(), need);
    // The copy stops at the first NUL, so the text holds only the name.
    return text.data();
}

// The layer's record of a system certificate context.
void Describe(PCCERT_CONTEXT cert, CertContext* out) {
    // The whole encoding is copied so the record outlives the context, which callers free right
    // after.
    out->encoded.assign(cert->pbCertEncoded, cert->pbCertEncoded + cert->cbCertEncoded);
    BYTE hash[20];
    ::DWORD size = sizeof hash;
    out->sha1.clear();
    // If the hash property cannot be read, sha1 stays empty rather than the call failing;
    // otherwise each byte becomes two upper-case digits, e.g. 0x0A as "0A", 40 characters for 20
    // bytes.
    if (::CertGetCertificateContextProperty(cert, CERT_SHA1_HASH_PROP_ID, hash, &size)) {
        for (::DWORD i = 0; i < size; ++i) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", hash[i]);
            out->sha1 += hex;
        }
    }
    out->subject = NameText(&cert->pCertInfo->Subject);
    out->issuer = NameText(&cert->pCertInfo->Issuer);
}

// The store's certificate with the thumbprint (40 hex digits), or null with the error in *error.
PCCERT_CONTEXT FindByThumbprint(HCERTSTORE store, const std::string& sha1, DWORD* error) {
    BYTE hash[20];
    // Exactly 40 digits are required, in either case; anything else fails before the store is
    // searched.
    if (sha1.size() != 2 * sizeof hash) {
        *error = kErrorInvalidParameter;
        return nullptr;
    }
    for (size_t i = 0; i < sizeof hash; ++i) {
        unsigned value = 0;
        for (const char c : sha1.substr(2 * i, 2)) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                *error = kErrorInvalidParameter;
                return nullptr;
            }
            // Two digits make one byte: "3f" gives 3 * 16 + 15 = 63.
            value = value * 16 + static_cast<unsigned>(digit);
        }
        hash[i] = static_cast<BYTE>(value);
    }
    CRYPT_HASH_BLOB blob = {sizeof hash, hash};
    // The first matching certificate is returned and the caller must free it, as both callers here
    // do.
    PCCERT_CONTEXT cert =
        ::CertFindCertificateInStore(Store(store), X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                     CERT_FIND_SHA1_HASH, &blob, nullptr);
    *error = cert ? 0 : ::GetLastError();
    return cert;
}

// ICertStore implemented straight over crypt32, each method returning 0 or the error from
// GetLastError.
class Win32CertStore : public ICertStore {
public:
    DWORD CertOpenStore(DWORD provider, DWORD encoding, DWORD flags, const std::wstring& name,
                        HCERTSTORE* store) override {
        ::HCERTSTORE h = ::CertOpenStore(reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(provider)),
                                         encoding, 0, flags, name.c_str());
        *store = reinterpret_cast<HCERTSTORE>(h);
        // On failure *store receives null along with the error.
        return h ? 0 : ::GetLastError();
    }

    DWORD CertOpenSystemStore(const std::wstring& name, HCERTSTORE* store) override {
        ::HCERTSTORE h = ::CertOpenSystemStoreW(0, name.c_str());
        *store = reinterpret_cast<HCERTSTORE>(h);
        return h ? 0 : ::GetLastError();
    }

    DWORD CertCloseStore(HCERTSTORE store) override {
        return ::CertCloseStore(Store(store), 0) ? 0 : ::GetLastError();
    }

    DWORD CertAddCertificateContextToStore(HCERTSTORE store, const CertContext& context,
                                           DWORD disposition) override {
        // Only the encoded bytes are used; the record's other fields are ignored and the
        // certificate is rebuilt from its encoding.
        PCCERT_CONTEXT cert = ::CertCreateCertificateContext(
            X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, context.encoded.data(),
            static_cast<::DWORD>(context.encoded.size()));
        if (!cert)
            return ::GetLastError();
        const BOOL ok =
            ::CertAddCertificateContextToStore(Store(store), cert, disposition, nullptr);
        // The error is read before the context is freed, so the free cannot change it.
        const DWORD error = ok ? 0 : ::GetLastError();
        ::CertFreeCertificateContext(cert);
        return error;
    }

    DWORD CertFindCertificateInStore(HCERTSTORE store, DWORD encoding, DWORD findType,
                                     const std::wstring& text, CertContext* found) override {
        // The text goes to crypt32 as the search value, so the find type must be one that takes a
        // wide string; only the first match is described.
        PCCERT_CONTEXT cert = ::CertFindCertificateInStore(Store(store), encoding, 0, findType,
                                                           text.c_str(), nullptr);
        if (!cert)
            return ::GetLastError();
        if (found)
            Describe(cert, found);
        ::CertFreeCertificateContext(cert);
        return 0;
    }

    DWORD CertSetEnhancedKeyUsage(HCERTSTORE store, const std::string& sha1,
                                  const std::vector<std::string>& usages) override {
        DWORD error = 0;
        PCCERT_CONTEXT cert = FindByThumbprint(store, sha1, &error);
        if (!cert)
            return error;
        // The strings are copied because the usage list needs writable pointers; they stay valid
        // as long as `texts` is not changed.
        std::vector<std::string> texts = usages;
        std::vector<LPSTR> ids;
        for (std::string& text : texts)
            ids.push_back(&text[0]);
        CERT_ENHKEY_USAGE usage = {static_cast<::DWORD>(ids.size()), ids.data()};
        // A context of a system store carries the property into the store itself.
        const BOOL ok = ::CertSetEnhancedKeyUsage(cert, &usage);
        error = ok ? 0 : ::GetLastError();
        ::CertFreeCertificateContext(cert);
        return error;
    }

    DWORD CertGetEnhancedKeyUsage(HCERTSTORE store, const std::string& sha1,
                                  std::vector<std::string>* usages) override {
        if (!usages)
            return kErrorInvalidParameter;
        DWORD error = 0;
        PCCERT_CONTEXT cert = FindByThumbprint(store, sha1, &error);
        if (!cert)
            return error;
        // The property only, not the certificate's own extension.
        constexpr ::DWORD kPropertyOnly = CERT_FIND_PROP_ONLY_ENHKEY_USAGE_FLAG;
        ::DWORD size = 0;
        std::vector<BYTE> buffer;
        // The first call asks only for the size, the second fills a buffer of that size.
        BOOL ok = ::CertGetEnhancedKeyUsage(cert, kPropertyOnly, nullptr, &size);
        if (ok) {
            buffer.resize(size);
            ok = ::CertGetEnhancedKeyUsage(
                cert, kPropertyOnly, reinterpret_cast<PCERT_ENHKEY_USAGE>(buffer.data()), &size);
        }
        error = ok ? 0 : ::GetLastError();
        ::CertFreeCertificateContext(cert);
        if (error != 0)
            return error;
        usages->clear();
        // The buffer holds the structure followed by the strings it points to, so the pointers
        // stay valid while it lives.
        const auto* usage = reinterpret_cast<const CERT_ENHKEY_USAGE*>(buffer.data());
        for (::DWORD i = 0; i < usage->cUsageIdentifier; ++i)
            usages->push_back(usage->rgpszUsageIdentifier[i]);
        return 0;
    }
};

}  // namespace

DWORD CryptStringToBinaryA(const char* text, DWORD length, DWORD flags, BYTE* buffer,
                           DWORD* bytes) {
    ::DWORD size = bytes ? *bytes : 0;
    const BOOL ok = ::CryptStringToBinaryA(text, length, flags, buffer, &size, nullptr, nullptr);
    if (bytes)
        *bytes = size;
    if (ok)
        return 0;
    // Too little room is 234 on Windows; Wine says 122.
    const DWORD error = ::GetLastError();
    // Callers see the one code either way.
    return error == kErrorInsufficientBuffer ? kErrorMoreData : error;
}

DWORD CertCreateCertificateContext(DWORD encoding, const BYTE* data, DWORD bytes,
                                   CertContext* context) {
    // This parses and checks the encoding; with a null context it only validates.
    PCCERT_CONTEXT cert = ::CertCreateCertificateContext(encoding, data, bytes);
    if (!cert)
        return ::GetLastError();
    if (context)
        Describe(cert, context);
    ::CertFreeCertificateContext(cert);
    return 0;
}

ICertStore& CertStore() {
    // A single instance, built on the first call and shared by every caller.
    static Win32CertStore store;
    return store;
}

}  // namespace plat
