// Inflates a compressed body (zlib or gzip stream, told apart by its header) into a string,
// one output chunk at a time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The most output an inflater gives unless its maker says otherwise.
constexpr size_t kDefaultInflateLimit = 16u << 20;

class CInflateBuffer {
public:
    // size: bytes of the output chunk (a correct uncompressed length plus a little lets the
    // whole body inflate in one step); no more than outputLimit + 1 are taken. outputLimit:
    // the most bytes a stream may inflate to.
    explicit CInflateBuffer(int size, size_t outputLimit = kDefaultInflateLimit);

    // 0 when the stream ended (or the input is empty). Otherwise a zlib error code: the setup's,
    // Z_DATA_ERROR for corrupt data, Z_NEED_DICT, Z_BUF_ERROR when the input ends before the
    // stream does, Z_STREAM_ERROR for no data or a chunk size below 1, Z_MEM_ERROR for a
    // stream that inflates to more than the output limit. The output holds what was inflated
    // before the failure (never more than the limit).
    int Inflate(const char* data, unsigned length, std::string& output);

private:
    size_t m_limit;
    std::vector<unsigned char> m_chunk;
};

// Inflates a gzip stream into the caller's buffer, one byte at a time: *capacity is the
// buffer's size on entry and, on success, the produced length. Input that is not gzip is read
// once more from its start as a raw deflate stream (behind a zlib header). 0 only when the
// stream ended within the buffer; -1 otherwise (corrupt, truncated, or larger than the
// buffer).
int GzipInflateTo(const char* data, unsigned length, char* output, unsigned* capacity);
