// MD5 message digest (RFC 1321). Used for the machine identity and for checking files.
//
//   MD5 md5(text);
//   md5.update(moreBytes, n);
//   std::string hex = md5.toString();   // 32 lower-case hexadecimal digits
//
// A digest does not end the object: more data may follow, and a later digest covers all the
// data added so far.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <istream>
#include <string>

class MD5 {
public:
    using Digest = std::array<uint8_t, 16>;

    MD5();
    MD5(const void* data, size_t length);
    explicit MD5(const std::string& data);
    // Reads the stream in blocks of 1024 bytes to its end, then closes it.
    explicit MD5(std::ifstream& stream);

    void update(const void* data, size_t length);
    void update(const std::string& data);
    // Reads the stream in blocks of 1024 bytes to its end.
    void update(std::istream& stream);

    // The digest of everything added so far.
    Digest digest();
    std::string toString();

private:
    void finalize();
    void transform(const uint8_t* blocks, size_t count);

    uint32_t m_state[4];
    uint64_t m_count = 0;  // bytes added
    uint8_t m_buffer[64] = {};
    Digest m_digest = {};
    bool m_finalized = false;
};
