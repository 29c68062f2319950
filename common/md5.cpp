/*
 * Computes MD5 digests incrementally. update fills a 64-byte buffer and passes whole blocks to
 * transform, which folds them into the four-word state. finalize pads a copy of that state, so
 * hashing can go on after a digest; digest and toString return the cached result until more data
 * arrives. m_count drives both the buffer position (m_count % 64) and the length written by the
 * padding.
 */
#include "common/md5.h"

#include <cstring>

namespace {

// Only shifts of 4 to 23 are passed here, so neither shift count is ever 0 or 32.
inline uint32_t Rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Reads little-endian whatever the host byte order is, as MD5 words are defined.
inline uint32_t LoadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void StoreLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// The four round functions, in forms that compile to few instructions.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
    return z ^ (x & (y ^ z));
}
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) {
    return (x & z) + (y & ~z);  // the two terms share no bit
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) {
    return x ^ y ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) {
    return y ^ (x | ~z);
}

}  // namespace

// Expands to two statements, so it can only be used as a full statement. Callers rotate the roles
// of a, b, c and d from step to step by reordering the arguments.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
    a += f(b, c, d) + (x) + (t);         \
    a = Rotl(a, s) + (b)

// These are MD5's fixed initial state words; m_count, m_buffer and m_finalized start from their
// member initialisers.
MD5::MD5() : m_state{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u} {}

MD5::MD5(const void* data, size_t length) : MD5() {
    update(data, length);
}

MD5::MD5(const std::string& data) : MD5() {
    update(data);
}

MD5::MD5(std::ifstream& stream) : MD5() {
    update(stream);
    stream.close();
}

void MD5::update(const std::string& data) {
    update(data.data(), data.size());
}

void MD5::update(std::istream& stream) {
    char block[1024];
    // At the end of the stream, read sets failbit but gcount still counts the partial block. So a
    // 2500-byte stream is hashed as 1024, 1024 and 452 bytes before the loop stops.
    while (stream) {
        stream.read(block, sizeof(block));
        const std::streamsize got = stream.gcount();
        if (got <= 0)
            break;
        update(block, static_cast<size_t>(got));
    }
}

void MD5::update(const void* data, size_t length) {
    // Cleared even for empty input, so the next digest is recomputed; the result is the same.
    m_finalized = false;
    if (length == 0)
        return;
    const auto* input = static_cast<const uint8_t*>(data);
    // Counts the bytes already waiting in m_buffer, read before m_count grows.
    size_t used = static_cast<size_t>(m_count % 64);
    m_count += length;

    // Example: with 60 bytes buffered and 10 added, room is 4. The buffer is completed and
    // transformed, and the 6 bytes left go to the buffer's start, matching m_count % 64 = 70 % 64
    // = 6.
    if (used) {
        const size_t room = 64 - used;
        if (length < room) {
            std::memcpy(m_buffer + used, input, length);
            return;
        }
        std::memcpy(m_buffer + used, input, room);
        transform(m_buffer, 1);
        input += room;
        length -= room;
    }
    const size_t blocks = length / 64;
    // Full blocks are hashed straight from the caller's memory, without passing through m_buffer.
    if (blocks) {
        transform(input, blocks);
        input += blocks * 64;
        length -= blocks * 64;
    }
    if (length)
        std::memcpy(m_buffer, input, length);
}

MD5::Digest MD5::digest() {
    finalize();
    return m_digest;
}

std::string MD5::toString() {
    finalize();
    static const char kHex[] = "0123456789abcdef";
    std::string text(32, '0');
    for (size_t i = 0; i < m_digest.size(); ++i) {
        text[2 * i] = kHex[m_digest[i] >> 4];
        text[2 * i + 1] = kHex[m_digest[i] & 0x0F];
    }
    return text;
}

// Pads a copy of the running state, so more data can follow the digest.
void MD5::finalize() {
    if (m_finalized)
        return;
    uint32_t saved[4];
    std::memcpy(saved, m_state, sizeof(saved));
    const size_t used = static_cast<size_t>(m_count % 64);

    uint8_t tail[128] = {};
    std::memcpy(tail, m_buffer, used);
    tail[used] = 0x80;
    // The 0x80 byte plus the 8-byte length need 9 bytes. With used 55 they fit in one block (0x80
    // at 55, length at 56..63); with used 56 they spill into a second block, so 128 bytes are
    // transformed.
    const size_t total = used < 56 ? 64 : 128;
    // The length in bits is stored little-endian in the last 8 bytes; it wraps modulo 2^64 beyond
    // 2^61 bytes.
    const uint64_t bits = m_count * 8;
    for (int i = 0; i < 8; ++i)
        tail[total - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
    transform(tail, total / 64);

    // The digest bytes are the state words in little-endian order, a first, taken before the saved
    // state is restored.
    for (int i = 0; i < 4; ++i)
        StoreLe32(m_digest.data() + 4 * i, m_state[i]);
    std::memcpy(m_state, saved, sizeof(saved));
    m_finalized = true;
}

// Processes count consecutive 64-byte blocks. The working values carry from block to block and are
// written back to m_state once at the end.
void MD5::transform(const uint8_t* blocks, size_t count) {
    uint32_t a = m_state[0];
    uint32_t b = m_state[1];
    uint32_t c = m_state[2];
    uint32_t d = m_state[3];

    for (; count > 0; --count, blocks += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = LoadLe32(blocks + 4 * i);
        // Kept to be added back after the 64 steps, so each block's result is the old state plus
        // its mixing.
        const uint32_t aa = a, bb = b, cc = c, dd = d;

        MD5_STEP(F, a, b, c, d, x[0], 0xd76aa478u, 7);
        MD5_STEP(F, d, a, b, c, x[1], 0xe8c7b756u, 12);
        MD5_STEP(F, c, d, a, b, x[2], 0x242070dbu, 17);
        MD5_STEP(F, b, c, d, a, x[3], 0xc1bdceeeu, 22);
        MD5_STEP(F, a, b, c, d, x[4], 0xf57c0fafu, 7);
        MD5_STEP(F, d, a, b, c, x[5], 0x4787c62au, 12);
        MD5_STEP(F, c, d, a, b, x[6], 0xa8304613u, 17);
        MD5_STEP(F, b, c, d, a, x[7], 0xfd469501u, 22);
        MD5_STEP(F, a, b, c, d, x[8], 0x698098d8u, 7);
        MD5_STEP(F, d, a, b, c, x[9], 0x8b44f7afu, 12);
        MD5_STEP(F, c, d, a, b, x[10], 0xffff5bb1u, 17);
        MD5_STEP(F, b, c, d, a, x[11], 0x895cd7beu, 22);
        MD5_STEP(F, a, b, c, d, x[12], 0x6b901122u, 7);
        MD5_STEP(F, d, a, b, c, x[13], 0xfd987193u, 12);
        MD5_STEP(F, c, d, a, b, x[14], 0xa679438eu, 17);
        MD5_STEP(F, b, c, d, a, x[15], 0x49b40821u, 22);

        // Round one reads the words in order. Round two reads them in the order (1 + 5i) mod 16,
        // round three (5 + 3i) mod 16 and round four 7i mod 16.
        MD5_STEP(G, a, b, c, d, x[1], 0xf61e2562u, 5);
        MD5_STEP(G, d, a, b, c, x[6], 0xc040b340u, 9);
        MD5_STEP(G, c, d, a, b, x[11], 0x265e5a51u, 14);
        MD5_STEP(G, b, c, d, a, x[0], 0xe9b6c7aau, 20);
        MD5_STEP(G, a, b, c, d, x[5], 0xd62f105du, 5);
        MD5_STEP(G, d, a, b, c, x[10], 0x02441453u, 9);
        MD5_STEP(G, c, d, a, b, x[15], 0xd8a1e681u, 14);
        MD5_STEP(G, b, c, d, a, x[4], 0xe7d3fbc8u, 20);
        MD5_STEP(G, a, b, c, d, x[9], 0x21e1cde6u, 5);
        MD5_STEP(G, d, a, b, c, x[14], 0xc33707d6u, 9);
        MD5_STEP(G, c, d, a, b, x[3], 0xf4d50d87u, 14);
        MD5_STEP(G, b, c, d, a, x[8], 0x455a14edu, 20);
        MD5_STEP(G, a, b, c, d, x[13], 0xa9e3e905u, 5);
        MD5_STEP(G, d, a, b, c, x[2], 0xfcefa3f8u, 9);
        MD5_STEP(G, c, d, a, b, x[7], 0x676f02d9u, 14);
        MD5_STEP(G, b, c, d, a, x[12], 0x8d2a4c8au, 20);

        MD5_STEP(H, a, b, c, d, x[5], 0xfffa3942u, 4);
        MD5_STEP(H, d, a, b, c, x[8], 0x8771f681u, 11);
        MD5_STEP(H, c, d, a, b, x[11], 0x6d9d6122u, 16);
        MD5_STEP(H, b, c, d, a, x[14], 0xfde5380cu, 23);
        MD5_STEP(H, a, b, c, d, x[1], 0xa4beea44u, 4);
        MD5_STEP(H, d, a, b, c, x[4], 0x4bdecfa9u, 11);
        MD5_STEP(H, c, d, a, b, x[7], 0xf6bb4b60u, 16);
        MD5_STEP(H, b, c, d, a, x[10], 0xbebfbc70u, 23);
        MD5_STEP(H, a, b, c, d, x[13], 0x289b7ec6u, 4);
        MD5_STEP(H, d, a, b, c, x[0], 0xeaa127fau, 11);
        MD5_STEP(H, c, d, a, b, x[3], 0xd4ef3085u, 16);
        MD5_STEP(H, b, c, d, a, x[6], 0x04881d05u, 23);
        MD5_STEP(H, a, b, c, d, x[9], 0xd9d4d039u, 4);
        MD5_STEP(H, d, a, b, c, x[12], 0xe6db99e5u, 11);
        MD5_STEP(H, c, d, a, b, x[15], 0x1fa27cf8u, 16);
        MD5_STEP(H, b, c, d, a, x[2], 0xc4ac5665u, 23);

        MD5_STEP(I, a, b, c, d, x[0], 0xf4292244u, 6);
        MD5_STEP(I, d, a, b, c, x[7], 0x432aff97u, 10);
        MD5_STEP(I, c, d, a, b, x[14], 0xab9423a7u, 15);
        MD5_STEP(I, b, c, d, a, x[5], 0xfc93a039u, 21);
        MD5_STEP(I, a, b, c, d, x[12], 0x655b59c3u, 6);
        MD5_STEP(I, d, a, b, c, x[3], 0x8f0ccc92u, 10);
        MD5_STEP(I, c, d, a, b, x[10], 0xffeff47du, 15);
        MD5_STEP(I, b, c, d, a, x[1], 0x85845dd1u, 21);
        MD5_STEP(I, a, b, c, d, x[8], 0x6fa87e4fu, 6);
        MD5_STEP(I, d, a, b, c, x[15], 0xfe2ce6e0u, 10);
        MD5_STEP(I, c, d, a, b, x[6], 0xa3014314u, 15);
        MD5_STEP(I, b, c, d, a, x[13], 0x4e0811a1u, 21);
        MD5_STEP(I, a, b, c, d, x[4], 0xf7537e82u, 6);
        MD5_STEP(I, d, a, b, c, x[11], 0xbd3af235u, 10);
        MD5_STEP(I, c, d, a, b, x[2], 0x2ad7d2bbu, 15);
        MD5_STEP(I, b, c, d, a, x[9], 0xeb86d391u, 21);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }

    m_state[0] = a;
    m_state[1] = b;
    m_state[2] = c;
    m_state[3] = d;
}

#undef MD5_STEP
