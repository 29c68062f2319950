// The test identity's certificates: the server is named as Wine's WinHTTP and libcurl match it,
// and every signature's numbers take their full length, which Wine's chain check needs.
#include "devserver/tls_identity.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using Cert = std::unique_ptr<X509, X509Free>;

Cert Read(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    Cert cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    return cert;
}

// The byte lengths of the signature's two numbers; {0, 0} when it is no ECDSA signature.
std::pair<int, int> SignatureNumbers(const X509* cert) {
    const ASN1_BIT_STRING* signature = nullptr;
    X509_get0_signature(&signature, nullptr, cert);
    const unsigned char* der = signature->data;
    ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &der, signature->length);
    if (sig == nullptr)
        return {0, 0};
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    ECDSA_SIG_get0(sig, &r, &s);
    const std::pair<int, int> lengths{BN_num_bytes(r), BN_num_bytes(s)};
    ECDSA_SIG_free(sig);
    return lengths;
}

TEST(TlsIdentity, SignedByItsCaWithFullLengthSignatures) {
    // About one signature in a hundred has a shorter number: enough identities to meet some.
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        const devserver::TlsIdentity id = devserver::MakeTlsIdentity("Test CA");
        const Cert ca = Read(id.caPem);
        const Cert server = Read(id.certPem);
        ASSERT_TRUE(ca && server);
        EXPECT_EQ(X509_check_issued(ca.get(), server.get()), X509_V_OK);
        EXPECT_EQ(SignatureNumbers(ca.get()), std::make_pair(32, 32));
        EXPECT_EQ(SignatureNumbers(server.get()), std::make_pair(32, 32));
        EXPECT_EQ(X509_check_ip_asc(server.get(), "127.0.0.1", 0), 1);
        for (const char* name : {"127.0.0.1", "localhost"})
            EXPECT_EQ(X509_check_host(server.get(), name, 0, 0, nullptr), 1) << name;
    }
}

}  // namespace
