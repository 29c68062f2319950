/*
 * Exercises the simulated certificate API along the path a root CA takes when it is installed.
 * Install decodes base64 text with the two-call size protocol, parses the DER into a context,
 * opens the machine root store and adds the certificate, recording in stage which step ran last.
 * MakeCertificate builds a fresh self-signed certificate with OpenSSL, and Base64Lines wraps it in
 * 64-character lines, so each test starts from real DER. The SimTest fixture gives every test an
 * empty simulated store with elevated rights. simcert::List, DenyMachineStores, FailNextAdd and
 * Clear let tests inspect and steer that store.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>

#include "platform/certstore.h"
#include "platform/errors.h"
#include "platform/sim.h"
#include "tests/platform/sim_fixture.h"

namespace {

using plat::BYTE;
using plat::DWORD;
using plat::HCERTSTORE;
namespace simcert = plat::sim::certstore;

// Opens the machine-wide system store, and only one that already exists, so an unknown store name
// fails instead of being created, as StoreAccessAndFaults checks.
constexpr DWORD kMachineRootFlags =
    plat::kCertSystemStoreLocalMachine | plat::kCertStoreOpenExistingFlag;

// A self-signed CA certificate, DER.
std::vector<BYTE> MakeCertificate(const char* commonName) {
    // A new P-256 key is made on every call, so two calls with the same name still give different
    // DER and different thumbprints.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
    // The version field is zero-based, so 2 means X.509 v3.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("CN"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Example Org"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // The issuer is this same subject name, and the certificate is signed with its own key, which
    // makes it self-signed; DecodeSizeProtocolAndThumbprint relies on subject equal to issuer.
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key.get());
    X509_sign(cert.get(), key.get(), EVP_sha256());
    // Two-call DER encoding: a null output pointer only measures, then the second call writes into
    // der and moves cursor past the end.
    const int size = i2d_X509(cert.get(), nullptr);
    std::vector<BYTE> der(static_cast<size_t>(size));
    unsigned char* cursor = der.data();
    i2d_X509(cert.get(), &cursor);
    return der;
}

// Base64 in lines of 64 characters, as the certificate resource holds it.
std::string Base64Lines(const std::vector<BYTE>& der) {
    // Leaves room for the encoded length plus the NUL that EVP_EncodeBlock appends; for example,
    // 300 bytes of DER give 4 * 100 + 1 = 401 chars, and the resize trims this to the 400 the call
    // reports.
    std::string flat(4 * ((der.size() + 2) / 3) + 1, '\0');
    flat.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&flat[0]),
                                                    der.data(), static_cast<int>(der.size()))));
    std::string lines;
    // The last line may be short: 400 characters give six full lines and one of 16, each ending in
    // a newline that the decoder must skip.
    for (size_t i = 0; i < flat.size(); i += 64)
        lines += flat.substr(i, 64) + "\n";
    return lines;
}

// The install steps: decode, parse, open the machine root store, add.
DWORD Install(const std::string& text, DWORD* stage) {
    // Each stage number is stored before its step runs, so on an early return stage names the step
    // that failed: 1 size query, 2 decode, 3 parse, 4 open, 5 add.
    DWORD bytes = 0;
    *stage = 1;
    // The first call, with a null buffer, only reports the decoded size in bytes; empty or
    // malformed text already fails here, at stage 1.
    DWORD r = plat::CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()),
                                         plat::kCryptStringBase64, nullptr, &bytes);
    if (r != 0)
        return r;
    std::vector<BYTE> der(bytes);
    *stage = 2;
    // bytes goes in as the buffer size and comes back as the decoded length, which is the length
    // handed to the parse.
    r = plat::CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()),
                                   plat::kCryptStringBase64, der.data(), &bytes);
    if (r != 0)
        return r;
    plat::CertContext context;
    *stage = 3;
    r = plat::CertCreateCertificateContext(plat::kX509AsnEncoding | plat::kPkcs7AsnEncoding,
                                           der.data(), bytes, &context);
    if (r != 0)
        return r;
    HCERTSTORE store = 0;
    *stage = 4;
    // The name is lowercase "root" here while List reports "ROOT", so the simulated store names
    // are matched without regard to case.
    r = plat::CertStore().CertOpenStore(plat::kCertStoreProvSystemW, 0, kMachineRootFlags, L"root",
                                        &store);
    if (r != 0)
        return r;
    *stage = 5;
    // kCertStoreAddNew makes a second add of the same certificate fail with kCryptEExistsCode
    // instead of replacing it.
    r = plat::CertStore().CertAddCertificateContextToStore(store, context, plat::kCertStoreAddNew);
    // The store is closed whether or not the add succeeded, and the add's result is the one
    // returned.
    plat::CertStore().CertCloseStore(store);
    return r;
}

using SimCertStore = simtest::SimTest;

TEST_F(SimCertStore, AddThenAlreadyPresent) {
    const std::string text = Base64Lines(MakeCertificate("Example VPN CA"));
    DWORD stage = 0;
    EXPECT_EQ(0u, Install(text, &stage));
    // The repeat passes decoding, parsing and opening and is refused only by the add, so stage
    // ends at 5.
    EXPECT_EQ(plat::kCryptEExistsCode, Install(text, &stage));
    EXPECT_EQ(5u, stage);
    const auto list = simcert::List();
    // Two installs of one certificate leave a single entry.
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("LocalMachine", list[0].location);
    EXPECT_EQ("ROOT", list[0].store);
    EXPECT_NE(std::wstring::npos, list[0].subject.find(L"CN=Example VPN CA"));
    // A different certificate is still accepted after the duplicate was refused.
    EXPECT_EQ(0u, Install(Base64Lines(MakeCertificate("Another CA")), &stage));
}

TEST_F(SimCertStore, BadInputFailsAtItsStage) {
    struct Case {
        const char* name;
        std::string text;
        DWORD stage;
        DWORD error;
    };
    // Every input except the last fails at the size query; the last is valid base64 whose bytes
    // are not DER, so it decodes and fails only in the parse, at stage 3.
    const Case cases[] = {
        {"not base64", "@@@@-not-base64", 1, plat::kErrorInvalidData},
        {"empty", "", 1, plat::kErrorInvalidData},
        {"wrong length", "QUJDRA", 1, plat::kErrorInvalidData},
        {"data after padding", "QQ==QUJD", 1, plat::kErrorInvalidData},
        {"base64 of text", "aGVsbG8gd29ybGQh\n", 3, plat::kCryptEAsn1BadTag},
    };
    for (const Case& c : cases) {
        DWORD stage = 0;
        EXPECT_EQ(c.error, Install(c.text, &stage)) << c.name;
        EXPECT_EQ(c.stage, stage) << c.name;
    }
    std::vector<BYTE> der = MakeCertificate("Example VPN CA");
    // Cutting the DER in half leaves a certificate the parser must reject with the same bad-tag
    // code as non-DER input.
    der.resize(der.size() / 2);
    plat::CertContext context;
    EXPECT_EQ(plat::kCryptEAsn1BadTag,
              plat::CertCreateCertificateContext(plat::kX509AsnEncoding, der.data(),
                                                 static_cast<DWORD>(der.size()), &context));
    // No failing case may leave anything in the store.
    EXPECT_TRUE(simcert::List().empty());
}

TEST_F(SimCertStore, DecodeSizeProtocolAndThumbprint) {
    const std::vector<BYTE> der = MakeCertificate("Example VPN CA");
    const std::string text = Base64Lines(der);
    DWORD bytes = 0;
    // A length of 0 makes the call read up to the terminating NUL, as with the Windows API of the
    // same name.
    ASSERT_EQ(
        0u, plat::CryptStringToBinaryA(text.c_str(), 0, plat::kCryptStringBase64, nullptr, &bytes));
    EXPECT_EQ(der.size(), bytes);
    std::vector<BYTE> out(bytes);
    // A buffer one byte short of the reported size must give kErrorMoreData rather than a partial
    // decode.
    DWORD small = bytes - 1;
    EXPECT_EQ(
        plat::kErrorMoreData,
        plat::CryptStringToBinaryA(text.c_str(), 0, plat::kCryptStringBase64, out.data(), &small));
    ASSERT_EQ(0u, plat::CryptStringToBinaryA(text.c_str(), 0, plat::kCryptStringBase64, out.data(),
                                             &bytes));
    EXPECT_EQ(der, out);

    plat::CertContext context;
    ASSERT_EQ(0u, plat::CertCreateCertificateContext(plat::kX509AsnEncoding, der.data(),
                                                     static_cast<DWORD>(der.size()), &context));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(der.data(), der.size(), digest, &size, EVP_sha1(), nullptr);
    // The thumbprint is the SHA-1 of the DER as 40 uppercase hex digits; only its first byte is
    // compared with OpenSSL's digest.
    ASSERT_EQ(40u, context.sha1.size());
    char first[3];
    std::snprintf(first, sizeof(first), "%02X", digest[0]);
    EXPECT_EQ(first, context.sha1.substr(0, 2));
    // Subject and issuer are equal because MakeCertificate builds a self-signed certificate.
    EXPECT_EQ(context.subject, context.issuer);
}

TEST_F(SimCertStore, StoreAccessAndFaults) {
    HCERTSTORE store = 0;
    // Without elevation, a writable open of a machine store is refused, but the read-only flag
    // lets it through.
    SetElevated(false);
    EXPECT_EQ(plat::kErrorAccessDenied,
              plat::CertStore().CertOpenStore(plat::kCertStoreProvSystemW, 0, kMachineRootFlags,
                                              L"ROOT", &store));
    EXPECT_EQ(0u, plat::CertStore().CertOpenStore(plat::kCertStoreProvSystemW, 0,
                                                  kMachineRootFlags | plat::kCertStoreReadonlyFlag,
                                                  L"ROOT", &store));
    plat::CertStore().CertCloseStore(store);
    SetElevated(true);

    // Denying machine stores applies even when elevated; it is switched off before the next
    // checks.
    simcert::DenyMachineStores(true);
    EXPECT_EQ(plat::kErrorAccessDenied,
              plat::CertStore().CertOpenStore(plat::kCertStoreProvSystemW, 0, kMachineRootFlags,
                                              L"ROOT", &store));
    simcert::DenyMachineStores(false);
    // The open-existing flag in kMachineRootFlags makes an unknown store name fail.
    EXPECT_EQ(plat::kErrorFileNotFound,
              plat::CertStore().CertOpenStore(plat::kCertStoreProvSystemW, 0, kMachineRootFlags,
                                              L"NoSuchStore", &store));

    // The injected failure is used by the next add only, and its code comes back unchanged. The
    // retry then succeeds, which also shows the failed add stored nothing, since kCertStoreAddNew
    // would otherwise report the certificate as existing.
    simcert::FailNextAdd(0x80070005u);
    DWORD stage = 0;
    const std::string text = Base64Lines(MakeCertificate("Example VPN CA"));
    EXPECT_EQ(0x80070005u, Install(text, &stage));
    EXPECT_EQ(0u, Install(text, &stage));
}

TEST_F(SimCertStore, UserRootStoreShowsMachineCertificates) {
    DWORD stage = 0;
    ASSERT_EQ(0u, Install(Base64Lines(MakeCertificate("Example VPN CA")), &stage));
    HCERTSTORE store = 0;
    // The current user's ROOT store also lists certificates installed in the machine root store.
    ASSERT_EQ(0u, plat::CertStore().CertOpenSystemStore(L"ROOT", &store));
    plat::CertContext found;
    // Subject search matches part of the subject and ignores case: "vpn ca" finds "Example VPN
    // CA".
    EXPECT_EQ(0u, plat::CertStore().CertFindCertificateInStore(
                      store, 0x10001, plat::kCertFindSubjectStrW, L"vpn ca", &found));
    EXPECT_NE(std::wstring::npos, found.subject.find(L"Example VPN CA"));
    EXPECT_EQ(plat::kCryptENotFound,
              plat::CertStore().CertFindCertificateInStore(
                  store, 0x10001, plat::kCertFindSubjectStrW, L"Other Authority", &found));
    EXPECT_EQ(0u, plat::CertStore().CertCloseStore(store));
    // A closed handle stays invalid, so a second close fails.
    EXPECT_EQ(plat::kErrorInvalidHandle, plat::CertStore().CertCloseStore(store));
    simcert::Clear();
    EXPECT_TRUE(simcert::List().empty());
}

}  // namespace
