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
    m_roots = ::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    if (!m_roots)
        return false;
    static const std::string kEnd = "-----END CERTIFICATE-----";
    bool any = false;
    for (size_t begin = pem.find("-----BEGIN CERTIFICATE-----"); begin != std::string::npos;
         begin = pem.find("-----BEGIN CERTIFICATE-----", begin + 1)) {
        const size_t end = pem.find(kEnd, begin);
        if (end == std::string::npos)
            break;
        const std::string block = pem.substr(begin, end + kEnd.size() - begin);
        ::DWORD size = 0;
        if (!::CryptStringToBinaryA(block.data(), static_cast<::DWORD>(block.size()),
                                    CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
            continue;
        std::string der(size, '\0');
        if (!::CryptStringToBinaryA(block.data(), static_cast<::DWORD>(block.size()),
                                    CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()),
                                    &size, nullptr, nullptr))
            continue;
        any = ::CertAddEncodedCertificateToStore(m_roots, X509_ASN_ENCODING,
                                                 reinterpret_cast<const BYTE*>(der.data()), size,
                                                 CERT_STORE_ADD_REPLACE_EXISTING, nullptr) ||
              any;
    }
    return any;
}

bool ServerCaCheck::Arm(HINTERNET request) {
    ::DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    DWORD_PTR self = reinterpret_cast<DWORD_PTR>(this);
    return ::WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof(flags)) &&
           ::WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &self, sizeof(self)) &&
           ::WinHttpSetStatusCallback(request, &ServerCaCheck::OnStatus,
                                      WINHTTP_CALLBACK_FLAG_SEND_REQUEST,
                                      0) != WINHTTP_INVALID_STATUS_CALLBACK;
}

void CALLBACK ServerCaCheck::OnStatus(HINTERNET request, DWORD_PTR context, ::DWORD status, void*,
                                      ::DWORD) {
    if (status != WINHTTP_CALLBACK_STATUS_SENDING_REQUEST || !context)
        return;
    auto* self = reinterpret_cast<ServerCaCheck*>(context);
    PCCERT_CONTEXT server = nullptr;
    ::DWORD size = sizeof(server);
    const bool got =
        ::WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &server, &size);
    const bool trusted = got && server && self->Trusted(server);
    if (server)
        ::CertFreeCertificateContext(server);
    if (!trusted) {
        // Nothing is sent: closing the request ends the send with an error.
        self->m_failed = true;
        ::WinHttpCloseHandle(request);
    }
}

bool ServerCaCheck::Trusted(PCCERT_CONTEXT server) const {
    CERT_CHAIN_ENGINE_CONFIG config{};
    config.cbSize = sizeof(config);
    config.hExclusiveRoot = m_roots;
    HCERTCHAINENGINE engine = nullptr;
    if (!::CertCreateCertificateChainEngine(&config, &engine))
        return false;
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof(para);
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    bool trusted = false;
    if (::CertGetCertificateChain(engine, server, nullptr, server->hCertStore, &para, 0, nullptr,
                                  &chain)) {
        const ::DWORD ignored =
            CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;
        trusted = (chain->TrustStatus.dwErrorStatus & ~ignored) == CERT_TRUST_NO_ERROR;
        ::CertFreeCertificateChain(chain);
    }
    ::CertFreeCertificateChainEngine(engine);
    return trusted;
}

}  // namespace plat::win32
