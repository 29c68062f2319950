/*
 * Checks the MD5 class against the RFC 1321 test suite and against OpenSSL's digest of the same
 * bytes. Input can be fed whole, a byte at a time, in uneven pieces, or from a file stream.
 * toString and digest may be called mid-stream without ending it, so later updates continue the
 * same digest.
 */
#include "common/md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace {

// OpenSSL's digest of the same bytes, as lower-case hexadecimal text.
std::string Reference(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

// Deterministic filler whose bytes vary with position, so splits at different offsets see
// different data; for example, indices 0, 1 and 2 give 7, 138 and 13.
std::string Bytes(size_t n) {
    std::string data(n, '\0');
    for (size_t i = 0; i < n; ++i)
        data[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return data;
}

TEST(Md5, GivesTheRfc1321TestSuiteInLowerCase) {
    struct Case {
        const char* input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890"
         "1234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(MD5(std::string(c.input)).toString(), c.digest);
    }
}

// Lengths around the padding edges (55/56 bytes left in the last block) and the block size.
TEST(Md5, AnySplitOfTheInputGivesTheSameDigest) {
    // 55 bytes leave room for the 0x80 pad byte and the 8-byte length in one block, while 56 force
    // an extra block; 64, 128 and their neighbours cross block boundaries.
    const size_t lengths[] = {1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4099};
    for (size_t n : lengths) {
        SCOPED_TRACE(n);
        const std::string data = Bytes(n);
        const std::string expected = Reference(data);
        EXPECT_EQ(MD5(data.data(), data.size()).toString(), expected);

        MD5 bytewise;
        for (char c : data)
            bytewise.update(&c, 1);
        EXPECT_EQ(bytewise.toString(), expected);

        MD5 uneven;
        // Piece sizes follow step*3 % 71 + 1 starting from 1, giving 1, 4, 13, 40, 50, 9 and so
        // on; substr cuts the last piece short at the end of the data.
        for (size_t at = 0, step = 1; at < n; at += step, step = step * 3 % 71 + 1)
            uneven.update(data.substr(at, step));
        EXPECT_EQ(uneven.toString(), expected);
    }
}

TEST(Md5, ADigestDoesNotEndTheStream) {
    const std::string data = Bytes(300);
    MD5 md5(data.substr(0, 100));
    const std::string first = md5.toString();
    EXPECT_EQ(first, Reference(data.substr(0, 100)));
    EXPECT_EQ(md5.toString(), first);  // twice: the same text
    md5.update(data.substr(100, 150));
    EXPECT_EQ(md5.toString(), Reference(data.substr(0, 250)));
    md5.update(data.substr(250));
    // digest returns the raw bytes; turned into hex here, they must equal both the reference and
    // toString.
    const MD5::Digest raw = md5.digest();
    std::string rawHex;
    for (uint8_t byte : raw) {
        rawHex += "0123456789abcdef"[byte >> 4];
        rawHex += "0123456789abcdef"[byte & 15];
    }
    EXPECT_EQ(rawHex, Reference(data));
    EXPECT_EQ(md5.toString(), rawHex);
}

TEST(Md5, ReadsAFileStreamToItsEndAndClosesIt) {
    testsupport::TempDir dir;
    const std::string path = dir.file("file.bin");
    const std::string data = Bytes(3 * 1024 + 17);  // blocks of 1024 and a short one
    {
        std::ofstream out(path, std::ios::binary);
        out << data;
    }
    std::ifstream in(path, std::ios::binary);
    // Constructing from a stream reads it to its end and closes it, which the next check expects.
    MD5 md5(in);
    EXPECT_FALSE(in.is_open());
    EXPECT_EQ(md5.toString(), Reference(data));

    std::ifstream again(path, std::ios::binary);
    MD5 streamed;
    streamed.update(std::string("prefix"));
    // A stream update continues after the earlier updates rather than restarting the digest.
    streamed.update(again);
    EXPECT_EQ(streamed.toString(), Reference("prefix" + data));
}

}  // namespace
