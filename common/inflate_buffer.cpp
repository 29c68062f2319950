#include "common/inflate_buffer.h"

#include <zlib.h>

namespace {

constexpr int kZlibOrGzipWindowBits = 15 + 32;
constexpr int kGzipWindowBits = 15 + 16;

Bytef* InputBytes(const char* data) {
    // zlib's input pointer is not const in older headers; it never writes through it.
    return reinterpret_cast<Bytef*>(const_cast<char*>(data));
}

}  // namespace

CInflateBuffer::CInflateBuffer(int size) : m_chunk(size > 0 ? static_cast<size_t>(size) : 0) {}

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
        output.append(reinterpret_cast<const char*>(m_chunk.data()),
                      m_chunk.size() - stream.avail_out);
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

int GzipInflateTo(const char* data, unsigned length, char* output, unsigned* capacity) {
    if (data == nullptr || output == nullptr || capacity == nullptr)
        return -1;
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK)
        return -1;
    stream.next_in = InputBytes(data);
    stream.avail_in = length;
    stream.next_out = reinterpret_cast<Bytef*>(output);
    stream.avail_out = *capacity;
    const int rc = inflate(&stream, Z_FINISH);
    const unsigned produced = static_cast<unsigned>(stream.total_out);
    if (inflateEnd(&stream) != Z_OK || rc != Z_STREAM_END)
        return -1;
    *capacity = produced;
    return 0;
}
