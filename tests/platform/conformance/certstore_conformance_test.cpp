// Certificates: OpenSSL and the simulated stores here, crypt32 and the system stores there.
#include <cctype>
#include <string>
#include <vector>

#include "platform/certstore.h"
#include "platform/cmdrunner.h"
#include "platform/errors.h"
#include "tests/platform/conformance/conformance.h"

namespace {

using CertStoreConformance = conformance::Conformance;
using CommandConformance = conformance::Conformance;

// A self-signed CA certificate (P-256) in base64 lines, as the certificate resource holds it.
const std::string kCertificate =
    "MIIB2jCCAX+gAwIBAgIUK2/7Ur95L66KjYNW4pRtmvAyuIEwCgYIKoZIzj0EAwIw\n"
    "QTELMAkGA1UEBhMCQ04xFDASBgNVBAoMC0V4YW1wbGUgT3JnMRwwGgYDVQQDDBND\n"
    "b25mb3JtYW5jZSBUZXN0IENBMCAXDTI2MTIxMzAwMzk0MFoYDzIxMjYxMTE5MDAz\n"
    "OTQwWjBBMQswCQYDVQQGEwJDTjEUMBIGA1UECgwLRXhhbXBsZSBPcmcxHDAaBgNV\n"
    "BAMME0NvbmZvcm1hbmNlIFRlc3QgQ0EwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNC\n"
    "AATeMyPhbfZgzVBzoMNMg90hQULFHdQFeJ2adNchtkdOBeRLC3he5RAxOyj/ZoMM\n"
    "NLrTq5dQ/zqGqt414UjH4ZEKo1MwUTAdBgNVHQ4EFgQU9FcSyr5Wswq4fQZyizWi\n"
    "LwbS8q4wHwYDVR0jBBgwFoAU9FcSyr5Wswq4fQZyizWiLwbS8q4wDwYDVR0TAQH/\n"
    "BAUwAwEB/zAKBggqhkjOPQQDAgNJADBGAiEAqkfKiAdg26XxWH/A3niyZyrbNIZD\n"
    "Cu5061S45a0v8ZMCIQDdVnvT/BcFnoZYJqQusHooo7dAvWuKU8+tJ/WFx/UEIg==\n";

TEST_F(CertStoreConformance, DecodeParseAddFind) {
    // Size query first: with no buffer the call only reports through bytes how many decoded bytes
    // the text yields.
    DWORD bytes = 0;
    ASSERT_EQ(0u, plat::CryptStringToBinaryA(kCertificate.c_str(), 0, plat::kCryptStringBase64,
                                             nullptr, &bytes));
    // The decoded length this test expects for kCertificate; the later steps pass bytes on as the
    // certificate's size.
    EXPECT_EQ(478u, bytes);
    std::vector<BYTE> der(bytes);
    // A buffer claimed to be 10 bytes is too small for the result, so the call reports more data
    // instead of filling it.
    DWORD small = 10;
    EXPECT_EQ(plat::kErrorMoreData,
              plat::CryptStringToBinaryA(kCertificate.c_str(), 0, plat::kCryptStringBase64,
                                         der.data(), &small));
    // The second call, with a buffer of the reported size, fills der; bytes still holds the
    // decoded length afterwards.
    ASSERT_EQ(0u, plat::CryptStringToBinaryA(kCertificate.c_str(), 0, plat::kCryptStringBase64,
                                             der.data(), &bytes));
    // Characters outside the base64 alphabet are refused as invalid data even when only a size is
    // asked for.
    EXPECT_EQ(plat::kErrorInvalidData,
              plat::CryptStringToBinaryA("@@@@-not-base64", 0, plat::kCryptStringBase64, nullptr,
                                         &small));

    plat::CertContext context;
    // Both encoding flags together are accepted; the second test passes the X.509 flag alone.
    ASSERT_EQ(0u,
              plat::CertCreateCertificateContext(plat::kX509AsnEncoding | plat::kPkcs7AsnEncoding,
                                                 der.data(), bytes, &context));
    // The thumbprint is expected in upper-case hex; the second test shows that lower-case hex
    // finds the same certificate.
    EXPECT_EQ(
        "4299773"
        "3E2BED38BC09779750E69BEB28F53C35C",
        context.sha1);
    EXPECT_NE(std::wstring::npos, context.subject.find(L"CN=Conformance Test CA"));
    EXPECT_NE(std::wstring::npos, context.subject.find(L"O=Example Org"));
    // For this self-signed certificate the subject and issuer names are equal.
    EXPECT_EQ(context.subject, context.issuer);
    const std::vector<BYTE> text = {'h', 'e', 'l', 'l', 'o'};
    // Five bytes of text are no certificate, and no context is given to fill, so any nonzero code
    // passes.
    EXPECT_NE(0u,
              plat::CertCreateCertificateContext(plat::kX509AsnEncoding, text.data(), 5, nullptr));

    // A store of its own, so that runs never meet each other's certificates.
    auto& certs = plat::CertStore();
    // For process id 1234 the store is named BrimlaConformance1234.
    const std::wstring name = L"BrimlaConformance" + std::to_wstring(plat::CurrentPid());
    plat::HCERTSTORE store = 0;
    // Opening a name not used before succeeds, giving an empty store.
    ASSERT_EQ(0u, certs.CertOpenStore(plat::kCertStoreProvSystemW, 0,
                                      plat::kCertSystemStoreCurrentUser, name, &store));
    plat::CertContext found;
    // The empty store holds no match, so the search reports not found.
    EXPECT_EQ(plat::kCryptENotFound,
              certs.CertFindCertificateInStore(store, plat::kX509AsnEncoding,
                                               plat::kCertFindSubjectStrW, L"Conformance", &found));
    // With add-new, the first add succeeds and a second add of the same certificate is refused
    // with the exists code.
    EXPECT_EQ(0u, certs.CertAddCertificateContextToStore(store, context, plat::kCertStoreAddNew));
    EXPECT_EQ(plat::kCryptEExistsCode,
              certs.CertAddCertificateContextToStore(store, context, plat::kCertStoreAddNew));
    // The subject search matches a part of the name regardless of case: "conformance test" finds
    // "CN=Conformance Test CA".
    EXPECT_EQ(0u, certs.CertFindCertificateInStore(store, plat::kX509AsnEncoding,
                                                   plat::kCertFindSubjectStrW, L"conformance test",
                                                   &found));
    // The certificate found is the one added, compared by thumbprint.
    EXPECT_EQ(context.sha1, found.sha1);
    EXPECT_EQ(0u, certs.CertCloseStore(store));
}

// The enhanced-key-usage property narrows what a stored certificate is trusted for; it stays
// with the certificate in the store (seen again through a store opened anew).
TEST_F(CertStoreConformance, UsagePropertyOfAStoredCertificate) {
    DWORD bytes = 0;
    ASSERT_EQ(0u, plat::CryptStringToBinaryA(kCertificate.c_str(), 0, plat::kCryptStringBase64,
                                             nullptr, &bytes));
    std::vector<BYTE> der(bytes);
    // The same two-call decode as the first test: the size, then the bytes.
    ASSERT_EQ(0u, plat::CryptStringToBinaryA(kCertificate.c_str(), 0, plat::kCryptStringBase64,
                                             der.data(), &bytes));
    plat::CertContext context;
    ASSERT_EQ(0u, plat::CertCreateCertificateContext(plat::kX509AsnEncoding, der.data(), bytes,
                                                     &context));
    auto& certs = plat::CertStore();
    // A prefix of its own, so this store is not the one the first test fills.
    const std::wstring name = L"BrimlaUsage" + std::to_wstring(plat::CurrentPid());
    // Read-back is compared as a whole vector, so the usages must come back in this order.
    const std::vector<std::string> usages = {plat::kOidServerAuth, plat::kOidIkeIntermediate};
    plat::HCERTSTORE store = 0;
    ASSERT_EQ(0u, certs.CertOpenStore(plat::kCertStoreProvSystemW, 0,
                                      plat::kCertSystemStoreCurrentUser, name, &store));
    std::vector<std::string> read;
    // Not held yet; a thumbprint that is not one.
    EXPECT_EQ(plat::kCryptENotFound, certs.CertSetEnhancedKeyUsage(store, context.sha1, usages));
    // A two-character thumbprint is refused as an invalid parameter, apart from a well-formed one
    // that is merely absent.
    EXPECT_EQ(plat::kErrorInvalidParameter, certs.CertSetEnhancedKeyUsage(store, "42", usages));
    ASSERT_EQ(0u, certs.CertAddCertificateContextToStore(store, context, plat::kCertStoreAddNew));
    // Held, without the property: its own extensions are not the property.
    EXPECT_EQ(plat::kCryptENotFound, certs.CertGetEnhancedKeyUsage(store, context.sha1, &read));
    EXPECT_EQ(0u, certs.CertSetEnhancedKeyUsage(store, context.sha1, usages));
    // Closing and opening the store again shows that the property stays with the stored
    // certificate, not with the handle.
    EXPECT_EQ(0u, certs.CertCloseStore(store));

    ASSERT_EQ(0u, certs.CertOpenStore(plat::kCertStoreProvSystemW, 0,
                                      plat::kCertSystemStoreCurrentUser, name, &store));
    ASSERT_EQ(0u, certs.CertGetEnhancedKeyUsage(store, context.sha1, &read));
    EXPECT_EQ(usages, read);
    // Lower-case hex names the same certificate.
    std::string lower = context.sha1;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Cleared so that the comparison below shows this call filled read, not what was left from
    // before.
    read.clear();
    EXPECT_EQ(0u, certs.CertGetEnhancedKeyUsage(store, lower, &read));
    EXPECT_EQ(usages, read);
    // Set again (a later run): replaced, not added to.
    EXPECT_EQ(0u, certs.CertSetEnhancedKeyUsage(store, context.sha1, {plat::kOidServerAuth}));
    // read still holds two usages here; getting back exactly one shows the call replaces the
    // vector's contents rather than adding to them.
    EXPECT_EQ(0u, certs.CertGetEnhancedKeyUsage(store, context.sha1, &read));
    EXPECT_EQ(std::vector<std::string>{plat::kOidServerAuth}, read);
    EXPECT_EQ(0u, certs.CertCloseStore(store));
}

// Hidden commands: an argument vector for a system program, never a shell.
TEST_F(CommandConformance, Refusals) {
    // The same runner object serves every call below.
    auto& runner = plat::CommandRunner();
    DWORD code = 0;
    // An empty argument vector names no program and is refused as an invalid parameter.
    EXPECT_EQ(plat::kErrorInvalidParameter, runner.Run({}, &code));
    // A bare name that matches no program is reported as not found.
    EXPECT_EQ(plat::kErrorFileNotFound, runner.Run({L"no-such-program"}, &code));
    // A batch file is refused, whatever is there.
    EXPECT_EQ(plat::kErrorAccessDenied, runner.Run({L"del.bat"}, &code));
}

}  // namespace
