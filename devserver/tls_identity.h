// A certificate authority and a server certificate it signed, made at run time with OpenSSL,
// for the TLS hosts on 127.0.0.1 (the update host).
//
//   const devserver::TlsIdentity id = devserver::MakeTlsIdentity("Brimla Devserver CA");
//   devserver::UpdateHost host({id.certPem + id.caPem, id.keyPem});
//   ... a client trusts id.caPem ...
#pragma once

#include <string>

namespace devserver {

struct TlsIdentity {
    std::string caPem;    // the CA's certificate
    std::string certPem;  // the server's certificate (127.0.0.1 and localhost), CA-signed
    std::string keyPem;   // the server's private key
};

// A fresh CA with the given common name and a server certificate it signed, valid from an hour
// ago for a week. Throws std::runtime_error.
TlsIdentity MakeTlsIdentity(const std::string& caName);

}  // namespace devserver
