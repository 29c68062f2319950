/*
 * Produces a blob in the old sealed form. The machine key is read from stateFolder/machine.key, or
 * created as 32 random bytes with owner-only permissions when that file is absent. The plaintext
 * is then encrypted with AES-256-GCM under a random 12-byte nonce. The blob holds a version byte,
 * the nonce, the ciphertext and a 16-byte tag, and the version byte is also fed as associated
 * data, so the tag covers it.
 */
#include "support/old_form_seal.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace testsupport {
namespace {

std::vector<uint8_t> MachineKey(const std::string& stateFolder) {
    const std::filesystem::path path = std::filesystem::path(stateFolder) / "machine.key";
    std::vector<uint8_t> key(32);
    if (std::filesystem::exists(path)) {
        std::ifstream in(path, std::ios::binary);
        // An existing file is taken whole, whatever its length; SealTheOldWay throws for any key
        // that is not 32 bytes.
        key.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return key;
    }
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
        throw std::runtime_error("no random bytes");
    std::filesystem::create_directories(stateFolder);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(key.data()), static_cast<std::streamsize>(key.size()));
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return key;
}

}  // namespace

std::vector<uint8_t> SealTheOldWay(const std::string& stateFolder,
                                   const std::vector<uint8_t>& plain) {
    const std::vector<uint8_t> key = MachineKey(stateFolder);
    // Version 1, nonce, ciphertext, tag; the version byte is the associated data.
    std::vector<uint8_t> blob(1 + 12 + plain.size() + 16);
    // For a 5-byte plaintext the blob is 1 + 12 + 5 + 16 = 34 bytes, with the ciphertext at offset
    // 13 and the tag at offset 18.
    blob[0] = 1;
    uint8_t* nonce = blob.data() + 1;
    uint8_t* cipher = nonce + 12;
    RAND_bytes(nonce, 12);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    int len = 0;
    // In GCM the final call produces no further bytes; rest only takes its empty output.
    uint8_t rest[16];
    if (!ctx || key.size() != 32 ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, blob.data(), 1) != 1 ||
        (!plain.empty() && EVP_EncryptUpdate(ctx.get(), cipher, &len, plain.data(),
                                             static_cast<int>(plain.size())) != 1) ||
        EVP_EncryptFinal_ex(ctx.get(), rest, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, cipher + plain.size()) != 1)
        throw std::runtime_error("old-form sealing failed");
    return blob;
}

}  // namespace testsupport
