#include "common/inflate_buffer.h"

#include <zlib.h>

#include <algorithm>

namespace {

constexpr int kZlibOrGzipWindowBits = 15 + 32;
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kZlibWindowBits = 15;
// A zlib header: deflate with a 32 KiB window, no dictionary (0x7801 is a multiple of 31).
constexpr Bytef kZlibHeader[2] = {0x78, 0x01};

Bytef* InputBytes(const char* data) {
    // zlib's input pointer is not const in older headers; it never writes through it.
    return reinterpret_cast<Bytef*>(const_cast<char*>(data));
}

}  // namespace

CInflateBuffer::CInflateBuffer(int size, size_t outputLimit)
    : m_limit(outputLimit),
      // One byte past the limit is room enough to see a stream go past it.
      m_chunk(size > 0 ? std::min(static_cast<size_t>(size) - 1, outputLimit) + 1 : 0) {}

int CInflateBuffer::Inflate(const char* data, unsigned length, std::string& output) {
    output.clear();
    if (m_chunk.empty() || (data == nullptr && length != 0))
        return Z_STREAM_ERROR;
    z_stream stream{};
    stream.next_in = InputBytes(data);
    stream.avail_in = length;
    int rc = inflateInit2(&stream, kZlibOrGzipWindowBits);
    if (rc != Z_OK)
        return rc;
    if (length == 0) {
        inflateEnd(&stream);
        return Z_OK;
    }
    for (;;) {
        stream.next_out = m_chunk.data();
        stream.avail_out = static_cast<uInt>(m_chunk.size());
        rc = inflate(&stream, Z_SYNC_FLUSH);
        const size_t produced = m_chunk.size() - stream.avail_out;
        if (produced > m_limit - output.size()) {
            output.append(reinterpret_cast<const char*>(m_chunk.data()), m_limit - output.size());
            inflateEnd(&stream);
            return Z_MEM_ERROR;
        }
        output.append(reinterpret_cast<const char*>(m_chunk.data()), produced);
        if (rc == Z_STREAM_END)
            return inflateEnd(&stream);
        if (rc != Z_OK) {
            // Z_BUF_ERROR: no progress was possible, so the input ended inside the stream.
            inflateEnd(&stream);
            return rc;
        }
        // A full chunk may leave output inside zlib: inflate again. Otherwise all input is
        // used without the stream's end: truncated.
        if (stream.avail_out != 0 && stream.avail_in == 0) {
            inflateEnd(&stream);
            return Z_BUF_ERROR;
        }
    }
}

namespace {

// One step of the byte-wise inflate: one more input byte, one more output byte while the
// buffer has room (none when it is full, so a trailer still goes in).
int InflateOneByte(z_stream& stream, const Bytef* input, unsigned* consumed, Bytef* output,
                   unsigned room, unsigned* produced) {
    stream.next_in = const_cast<Bytef*>(input + *consumed);
    stream.avail_in = 1;
    stream.next_out = output + *produced;
    stream.avail_out = *produced < room ? 1 : 0;
    const unsigned outBefore = stream.avail_out;
    const int rc = inflate(&stream, Z_NO_FLUSH);
    *consumed += 1 - stream.avail_in;
    *produced += outBefore - stream.avail_out;
    return rc;
}

// Puts the zlib header in front of what follows: the stream is read again as a raw deflate
// stream.
bool RestartBehindZlibHeader(z_stream& stream) {
    if (inflateReset2(&stream, kZlibWindowBits) != Z_OK)
        return false;
    Bytef header[2] = {kZlibHeader[0], kZlibHeader[1]};
    Bytef none = 0;
    stream.next_in = header;
    stream.avail_in = sizeof(header);
    stream.next_out = &none;
    stream.avail_out = 0;
    return inflate(&stream, Z_NO_FLUSH) == Z_OK && stream.avail_in == 0;
}

// A raw deflate stream carries no check value: give the one of the output, which ends the
// zlib stream exactly when the deflate data was whole.
int EndRawStream(z_stream& stream, const Bytef* output, unsigned produced) {
    const uLong check = adler32(adler32(0L, Z_NULL, 0), output, produced);
    Bytef trailer[4] = {static_cast<Bytef>(check >> 24), static_cast<Bytef>(check >> 16),
                        static_cast<Bytef>(check >> 8), static_cast<Bytef>(check)};
    Bytef none = 0;
    stream.next_in = trailer;
    stream.avail_in = sizeof(trailer);
    stream.next_out = &none;
    stream.avail_out = 0;
    return inflate(&stream, Z_NO_FLUSH);
}

}  // namespace

int GzipInflateTo(const char* data, unsigned length, char* output, unsigned* capacity) {
    if (data == nullptr || output == nullptr || capacity == nullptr)
        return -1;
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK)
        return -1;
    const Bytef* input = InputBytes(data);
    Bytef* out = reinterpret_cast<Bytef*>(output);
    const unsigned room = *capacity;
    unsigned consumed = 0;
    unsigned produced = 0;
    bool raw = false;
    int rc = Z_OK;
    while (consumed < length) {
        rc = InflateOneByte(stream, input, &consumed, out, room, &produced);
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_OK)
            continue;
        if (rc != Z_DATA_ERROR || raw)
            break;  // corrupt, or more output than the buffer holds (Z_BUF_ERROR)
        // Not a gzip stream: once, read the input again from its start as raw deflate data.
        raw = true;
        if (!RestartBehindZlibHeader(stream))
            break;
        consumed = 0;
        produced = 0;
    }
    if (raw && rc == Z_OK && consumed == length)
        rc = EndRawStream(stream, out, produced);
    if (inflateEnd(&stream) != Z_OK || rc != Z_STREAM_END)
        return -1;
    *capacity = produced;
    return 0;
}
