// Base64 decoding and certificate parsing with OpenSSL.
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/certstore.h"
#include "platform/errors.h"
#include "platform/src/posix/crypto_library.h"
#include "platform/src/sim/sim_util.h"

namespace plat {
namespace {

constexpr DWORD kEInvalidArgCode = 0x80070057u;

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

bool IsBlankByte(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The base64 characters of the text without blanks; false when it is not
// base64 (other characters, padding in the middle, wrong length).
bool CleanBase64(const char* text, size_t length, std::string* out) {
    out->clear();
    size_t padding = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (IsBlankByte(c))
            continue;
        if (c == '=') {
            ++padding;
        } else if (!IsBase64Char(c) || padding > 0) {
            return false;  // not base64, or data after the padding
        }
        *out += c;
    }
    // Checked after blanks are removed: 7 characters fail the length check, and 8 characters with
    // three '=' fail the padding check.
    return !out->empty() && padding <= 2 && out->size() % 4 == 0;
}

std::wstring NameText(const crypto::CryptoApi& c, X509_NAME* name) {
    std::unique_ptr<BIO, decltype(c.BIO_free)> bio(c.BIO_new(c.BIO_s_mem()), c.BIO_free);
    if (!bio)
        return {};
    // One-line name form, with bytes above 0x7F left unescaped so UTF-8 text survives, and without
    // spaces around '='.
    const unsigned long flags = XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB & ~XN_FLAG_SPC_EQ;
    c.X509_NAME_print_ex(bio.get(), name, 0, flags);
    char* data = nullptr;
    // The text is copied out before the BIO is freed on return; a non-positive size gives an empty
    // name.
    const long size = c.BIO_ctrl(bio.get(), BIO_CTRL_INFO, 0, &data);  // BIO_get_mem_data
    return simutil::FromUtf8(std::string(data, size > 0 ? static_cast<size_t>(size) : 0));
}

}  // namespace

DWORD CryptStringToBinaryA(const char* text, DWORD length, DWORD flags, BYTE* buffer,
                           DWORD* bytes) {
    if (!text || !bytes || flags != kCryptStringBase64)
        return kErrorInvalidParameter;
    // A length of 0 means the text runs to its terminating NUL.
    const size_t size = length == 0 ? std::strlen(text) : length;
    std::string clean;
    if (!CleanBase64(text, size, &clean))
        return kErrorInvalidData;
    // Arguments and text are checked before the crypto library is needed, so those errors are
    // returned even when it cannot be loaded.
    const crypto::CryptoApi* const c = crypto::Crypto();
    if (!c)
        return kErrorModNotFound;
    // EVP_DecodeBlock writes 3 bytes per 4 characters and counts padding as zero bytes, so the
    // padding is trimmed afterwards: 8 characters ending in "==" give 6 bytes, trimmed to 4.
    std::string decoded(clean.size() / 4 * 3, '\0');
    const int n = c->EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&decoded[0]),
                                     reinterpret_cast<const unsigned char*>(clean.data()),
                                     static_cast<int>(clean.size()));
    if (n < 0)
        return kErrorInvalidData;
    size_t padding = 0;
    for (size_t i = clean.size(); i > 0 && clean[i - 1] == '='; --i)
        ++padding;
    decoded.resize(static_cast<size_t>(n) - padding);

    const DWORD need = static_cast<DWORD>(decoded.size());
    // A null buffer asks only for the size. A short buffer gets the needed size and
    // kErrorMoreData, so callers can size and then call again.
    if (!buffer) {
        *bytes = need;
        return 0;
    }
    if (*bytes < need) {
        *bytes = need;
        return kErrorMoreData;
    }
    std::memcpy(buffer, decoded.data(), need);
    *bytes = need;
    return 0;
}

DWORD CertCreateCertificateContext(DWORD encoding, const BYTE* data, DWORD bytes,
                                   CertContext* context) {
    if (!context || !(encoding & kX509AsnEncoding))
        return kEInvalidArgCode;
    if (!data || bytes == 0)
        return kCryptEAsn1BadTag;
    const crypto::CryptoApi* const c = crypto::Crypto();
    if (!c)
        return kErrorModNotFound;
    const unsigned char* cursor = data;
    // d2i_X509 advances cursor past the certificate it parsed, so any bytes after it are left out
    // of encoded and out of the thumbprint.
    std::unique_ptr<X509, decltype(c->X509_free)> cert(c->d2i_X509(nullptr, &cursor, bytes),
                                                       c->X509_free);
    if (!cert)
        return kCryptEAsn1BadTag;
    const size_t used = static_cast<size_t>(cursor - data);

    CertContext out;
    out.encoded.assign(data, data + used);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    c->EVP_Digest(out.encoded.data(), out.encoded.size(), digest, &digestSize, c->EVP_sha1(),
                  nullptr);
    // The thumbprint is the SHA-1 of exactly the consumed DER bytes, in upper-case hex.
    out.sha1 = simutil::HexUpper(digest, digestSize);
    out.subject = NameText(*c, c->X509_get_subject_name(cert.get()));
    out.issuer = NameText(*c, c->X509_get_issuer_name(cert.get()));
    *context = std::move(out);
    return 0;
}

}  // namespace plat
