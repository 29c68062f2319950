/*
 * Generates a throwaway PKI with OpenSSL: a self-signed P-256 CA and a loopback server certificate
 * signed by it, both returned as PEM. Every OpenSSL handle is owned by a unique_ptr with a
 * matching deleter. Each failure goes through Require and throws std::runtime_error. Signing
 * repeats until both ECDSA signature numbers are full length. The CA's private key is freed at the
 * end of MakeTlsIdentity, so nothing more can be signed with it.
 */
#include "devserver/tls_identity.h"

#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace devserver {
namespace {

// These deleters let unique_ptr free OpenSSL objects on every exit path, including throws.
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Key = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;

void Require(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("TLS identity: ") + what);
}

Key NewKey() {
    // A fresh EC key on the P-256 curve on each call.
    Key key(EVP_EC_gen("P-256"));
    Require(key != nullptr, "key generation failed");
    return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    // Setting both issuer and subject lets the "hash" and "keyid:always" values be computed from
    // the certificates' keys. nodb means no configuration database is used.
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Require(ext != nullptr, "extension");
    const int added = X509_add_ext(cert, ext, -1);
    // X509_add_ext stores its own copy, so the extension is freed before the result is checked,
    // and a throw does not leak it.
    X509_EXTENSION_free(ext);
    Require(added == 1, "extension");
}

Cert NewCert(EVP_PKEY* key, const std::string& commonName, long serial) {
    Cert cert(X509_new());
    Require(cert != nullptr, "certificate");
    // The value 2 means an X.509 v3 certificate, which is needed for extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Validity starts an hour before now and ends a week after, so a client clock slightly behind
    // still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    return cert;
}

// Whether both numbers of the certificate's P-256 signature take their full 32 bytes.
bool FullLengthSignature(const X509* cert) {
    const ASN1_BIT_STRING* signature = nullptr;
    X509_get0_signature(&signature, nullptr, cert);
    if (signature == nullptr)
        return false;
    const unsigned char* der = signature->data;
    // The signature bit string holds a DER-encoded ECDSA_SIG. The parse fails, and the check
    // returns false, on anything else.
    ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &der, signature->length);
    if (sig == nullptr)
        return false;
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    ECDSA_SIG_get0(sig, &r, &s);
    // BN_num_bytes is below 32 when a number's leading byte is zero.
    const bool full = BN_num_bytes(r) == 32 && BN_num_bytes(s) == 32;
    ECDSA_SIG_free(sig);
    return full;
}

// Signs until the signature's numbers take their full length: Wine's certificate chain check
// refuses a signature with a shorter one (about one in a hundred).
void Sign(X509* cert, EVP_PKEY* key, const char* what) {
    // Each X509_sign call makes a new randomized signature, so retrying gives new numbers. After
    // 64 short results it throws.
    for (int attempt = 0; attempt < 64; ++attempt) {
        Require(X509_sign(cert, key, EVP_sha256()) > 0, what);
        if (FullLengthSignature(cert))
            return;
    }
    Require(false, what);
}

std::string Pem(X509* cert) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    Require(PEM_write_bio_X509(bio.get(), cert) == 1, "PEM");
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    // The data pointer belongs to the BIO, so it is copied into the string before the BIO is
    // freed.
    return std::string(data, static_cast<size_t>(n));
}

std::string Pem(EVP_PKEY* key) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // The key is written without encryption: no cipher and no passphrase.
    Require(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
            "PEM");
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(n));
}

}  // namespace

TlsIdentity MakeTlsIdentity(const std::string& caName) {
    const Key caKey = NewKey();
    const Cert ca = NewCert(caKey.get(), caName, 1);
    // The CA is self-issued: its issuer is its own subject.
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // The subject key identifier is added to the CA before it is signed. The server's keyid:always
    // authority key identifier below depends on it.
    AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    Sign(ca.get(), caKey.get(), "signing the CA");

    const Key serverKey = NewKey();
    const Cert server = NewCert(serverKey.get(), "127.0.0.1", 2);
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    // The address also as a DNS name: Wine's WinHTTP matches a host only against DNS names.
    AddExtension(server.get(), ca.get(), NID_subject_alt_name,
                 "IP:127.0.0.1,DNS:127.0.0.1,DNS:localhost");
    AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    Sign(server.get(), caKey.get(), "signing the server");

    // The members are in TlsIdentity's order: CA certificate, server certificate, server key.
    return TlsIdentity{Pem(ca.get()), Pem(server.get()), Pem(serverKey.get())};
}

}  // namespace devserver
