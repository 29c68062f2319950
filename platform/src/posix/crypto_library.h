// libcrypto opened on first use instead of at program start: nothing before the first window
// seals data or reads certificates, and loading it at exec costs thousands of relocations in
// every start. Linux only (the Windows build uses the system's own services).
//
//   const plat::crypto::CryptoApi* c = plat::crypto::Crypto();
//   if (!c) return Fail();
//   c->RAND_bytes(buffer, size);
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <string>

namespace plat::crypto {

// The libcrypto calls the platform makes, named as the library names them.
struct CryptoApi {
    decltype(&::RAND_bytes) RAND_bytes = nullptr;
    decltype(&::EVP_aes_256_gcm) EVP_aes_256_gcm = nullptr;
    decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free = nullptr;
    decltype(&::EVP_CIPHER_CTX_ctrl) EVP_CIPHER_CTX_ctrl = nullptr;
    decltype(&::EVP_EncryptInit_ex) EVP_EncryptInit_ex = nullptr;
    decltype(&::EVP_EncryptUpdate) EVP_EncryptUpdate = nullptr;
    decltype(&::EVP_EncryptFinal_ex) EVP_EncryptFinal_ex = nullptr;
    decltype(&::EVP_DecryptInit_ex) EVP_DecryptInit_ex = nullptr;
    decltype(&::EVP_DecryptUpdate) EVP_DecryptUpdate = nullptr;
    decltype(&::EVP_DecryptFinal_ex) EVP_DecryptFinal_ex = nullptr;
    decltype(&::EVP_Digest) EVP_Digest = nullptr;
    decltype(&::EVP_sha1) EVP_sha1 = nullptr;
    decltype(&::EVP_sha256) EVP_sha256 = nullptr;
    decltype(&::EVP_EncodeBlock) EVP_EncodeBlock = nullptr;
    decltype(&::EVP_DecodeBlock) EVP_DecodeBlock = nullptr;
    decltype(&::d2i_X509) d2i_X509 = nullptr;
    decltype(&::X509_free) X509_free = nullptr;
    decltype(&::X509_get_subject_name) X509_get_subject_name = nullptr;
    decltype(&::X509_get_issuer_name) X509_get_issuer_name = nullptr;
    decltype(&::X509_NAME_print_ex) X509_NAME_print_ex = nullptr;
    decltype(&::BIO_new) BIO_new = nullptr;
    decltype(&::BIO_s_mem) BIO_s_mem = nullptr;
    decltype(&::BIO_free) BIO_free = nullptr;
    decltype(&::BIO_ctrl) BIO_ctrl = nullptr;  // BIO_get_mem_data is BIO_ctrl(BIO_CTRL_INFO)
};

// The process's libcrypto, loaded on the first call (several threads may make it at once);
// null when it cannot be loaded, and CryptoLoadError() then says why.
const CryptoApi* Crypto();
const std::string& CryptoLoadError();

}  // namespace plat::crypto
