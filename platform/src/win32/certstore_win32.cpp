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
    return reinterpret_cast<::HCERTSTORE>(store);
}

std::wstring NameText(const CERT_NAME_BLOB* name) {
    const ::DWORD type = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG;
    const ::DWORD need =
        ::CertNameToStrW(X509_ASN_ENCODING, const_cast<CERT_NAME_BLOB*>(name), type, nullptr, 0);
    std::vector<wchar_t> text(need ? need : 1, L'\0');
    ::CertNameToStrW(X509_ASN_ENCODING, const_cast<CERT_NAME_BLOB*>(name), type, text.data(), need);
    return text.data();
}

// The layer's record of a system certificate context.
void Describe(PCCERT_CONTEXT cert, CertContext* out) {
    out->encoded.assign(cert->pbCertEncoded, cert->pbCertEncoded + cert->cbCertEncoded);
    BYTE hash[20];
    ::DWORD size = sizeof hash;
    out->sha1.clear();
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

class Win32CertStore : public ICertStore {
public:
    DWORD CertOpenStore(DWORD provider, DWORD encoding, DWORD flags, const std::wstring& name,
                        HCERTSTORE* store) override {
        ::HCERTSTORE h = ::CertOpenStore(reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(provider)),
                                         encoding, 0, flags, name.c_str());
        *store = reinterpret_cast<HCERTSTORE>(h);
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
        PCCERT_CONTEXT cert = ::CertCreateCertificateContext(
            X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, context.encoded.data(),
            static_cast<::DWORD>(context.encoded.size()));
        if (!cert)
            return ::GetLastError();
        const BOOL ok =
            ::CertAddCertificateContextToStore(Store(store), cert, disposition, nullptr);
        const DWORD error = ok ? 0 : ::GetLastError();
        ::CertFreeCertificateContext(cert);
        return error;
    }

    DWORD CertFindCertificateInStore(HCERTSTORE store, DWORD encoding, DWORD findType,
                                     const std::wstring& text, CertContext* found) override {
        PCCERT_CONTEXT cert = ::CertFindCertificateInStore(Store(store), encoding, 0, findType,
                                                           text.c_str(), nullptr);
        if (!cert)
            return ::GetLastError();
        if (found)
            Describe(cert, found);
        ::CertFreeCertificateContext(cert);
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
    return error == kErrorInsufficientBuffer ? kErrorMoreData : error;
}

DWORD CertCreateCertificateContext(DWORD encoding, const BYTE* data, DWORD bytes,
                                   CertContext* context) {
    PCCERT_CONTEXT cert = ::CertCreateCertificateContext(encoding, data, bytes);
    if (!cert)
        return ::GetLastError();
    if (context)
        Describe(cert, context);
    ::CertFreeCertificateContext(cert);
    return 0;
}

ICertStore& CertStore() {
    static Win32CertStore store;
    return store;
}

}  // namespace plat
