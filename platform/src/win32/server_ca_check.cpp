/*
 * Loads the PEM certificates of a CA file into an in-memory certificate store owned by the object,
 * and checks a WinHTTP server's certificate against that store alone. Arm sets the request to
 * ignore an unknown CA so that the TLS handshake completes. Verify then takes the server's
 * certificate from the sent request and hands it to Trusted. Trusted builds a chain whose only
 * roots are the loaded store and applies the system's SSL server policy with the host name.
 * Trusted returns false until Load has created the store, and the destructor closes the store.
 */
#include "platform/src/win32/server_ca_check.h"

#include "platform/fs.h"

namespace plat::win32 {

ServerCaCheck::~ServerCaCheck() {
    if (m_roots)
        ::CertCloseStore(m_roots, 0);
}

bool ServerCaCheck::Load(const std::wstring& pemFile) {
    std::string pem;
    if (fs::ReadAll(pemFile, &pem) != 0)
        return false;
    // The new store starts empty and lives in memory only.
    m_roots = ::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    if (!m_roots)
        return false;
    static const std::string kEnd = "-----END CERTIFICATE-----";
    bool any = false;
    // The search resumes one character past each BEGIN marker. A BEGIN with no END after it stops
    // the loop.
    for (size_t begin = pem.find("-----BEGIN CERTIFICATE-----"); begin != std::string::npos;
         begin = pem.find("-----BEGIN CERTIFICATE-----", begin + 1)) {
        const size_t end = pem.find(kEnd, begin);
        if (end == std::string::npos)
            break;
        // The block keeps both marker lines, which CRYPT_STRING_BASE64HEADER expects.
        const std::string block = pem.substr(begin, end + kEnd.size() - begin);
        ::DWORD size = 0;
        // This first call, with no output buffer, learns the DER size. A block that fails to
        // decode is skipped and does not stop the loop.
        if (!::CryptStringToBinaryA(block.data(), static_cast<::DWORD>(block.size()),
                                    CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
            continue;
        std::string der(size, '\0');
        if (!::CryptStringToBinaryA(block.data(), static_cast<::DWORD>(block.size()),
                                    CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()),
                                    &size, nullptr, nullptr))
            continue;
        // The add comes before "|| any", so it runs for every block even after one has already
        // succeeded.
        any = ::CertAddEncodedCertificateToStore(m_roots, X509_ASN_ENCODING,
                                                 reinterpret_cast<const BYTE*>(der.data()), size,
                                                 CERT_STORE_ADD_REPLACE_EXISTING, nullptr) ||
              any;
    }
    // The result is false when no certificate was added, even though the store was opened.
    return any;
}

bool ServerCaCheck::Arm(HINTERNET request) {
    ::DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    return ::WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof(flags));
}

bool ServerCaCheck::Verify(HINTERNET request, const std::wstring& host) const {
    PCCERT_CONTEXT server = nullptr;
    ::DWORD size = sizeof(server);
    // The certificate context WinHTTP returns belongs to the caller, so it is freed whether it
    // passed or not.
    const bool got =
        ::WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &server, &size);
    const bool trusted = got && server && Trusted(server, host);
    if (server)
        ::CertFreeCertificateContext(server);
    return trusted;
}

bool ServerCaCheck::Trusted(PCCERT_CONTEXT server, const std::wstring& host) const {
    // An empty host name always fails.
    if (!m_roots || !server || host.empty())
        return false;
    CERT_CHAIN_ENGINE_CONFIG config{};
    config.cbSize = sizeof(config);
    // hExclusiveRoot makes the store's certificates the only roots the engine trusts; the system's
    // roots play no part.
    config.hExclusiveRoot = m_roots;
    HCERTCHAINENGINE engine = nullptr;
    if (!::CertCreateCertificateChainEngine(&config, &engine))
        return false;
    // The chain is built for server authentication only.
    LPSTR serverAuth[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof(para);
    // With AND and a single identifier, every certificate in the chain must allow server
    // authentication.
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = serverAuth;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    bool trusted = false;
    // The server certificate's own store is given as the additional store, from which the chain
    // engine can take intermediate certificates.
    if (::CertGetCertificateChain(engine, server, nullptr, server->hCertStore, &para, 0, nullptr,
                                  &chain)) {
        // No revocation list is asked for, so its status is unknown; anything else counts.
        const ::DWORD ignored =
            CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;
        // Only the two revocation bits are masked out. Any other error bit, such as an untrusted
        // root or an expired certificate, rejects the chain.
        if ((chain->TrustStatus.dwErrorStatus & ~ignored) == CERT_TRUST_NO_ERROR) {
            // The SSL policy for a server of that name: usage, name, dates and root.
            SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
            ssl.cbSize = sizeof(ssl);
            ssl.dwAuthType = AUTHTYPE_SERVER;
            // No policy check is waived.
            ssl.fdwChecks = 0;
            ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
            CERT_CHAIN_POLICY_PARA policy{};
            policy.cbSize = sizeof(policy);
            policy.pvExtraPolicyPara = &ssl;
            CERT_CHAIN_POLICY_STATUS status{};
            status.cbSize = sizeof(status);
            // The policy call can return TRUE while the policy still fails, so status.dwError must
            // also be 0.
            trusted = ::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy,
                                                         &status) &&
                      status.dwError == 0;
        }
        ::CertFreeCertificateChain(chain);
    }
    ::CertFreeCertificateChainEngine(engine);
    return trusted;
}

}  // namespace plat::win32
