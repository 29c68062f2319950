/*
 * Tests CInflateBuffer, which inflates zlib or gzip data into a std::string in chunks of a size
 * given at construction, optionally up to an output limit. It also tests GzipInflateTo, which
 * writes into a caller's fixed buffer. The local Deflate helper makes every input with real zlib,
 * so each case pairs framing, chunk size and the zlib code expected. A return of 0 is success; on
 * failure CInflateBuffer keeps what it inflated before the error, while GzipInflateTo leaves the
 * caller's size unchanged.
 */
#include "common/inflate_buffer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

// Compresses with zlib (windowBits 15) or gzip (31) framing.
std::string Deflate(const std::string& data, int windowBits) {
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    // deflateBound is the most Z_FINISH can produce for this input after deflateInit2, so with 32
    // spare bytes one deflate call reaches Z_STREAM_END.
    std::string out(deflateBound(&s, static_cast<uLong>(data.size())) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// About 2000 entries that differ only in their number, so the text compresses well without being
// one repeated byte.
std::string Text() {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "{\"code\":200,\"line\":" + std::to_string(i) + "}";
    return text;
}

TEST(InflateBuffer, InflatesZlibAndGzipAtAnyChunkSize) {
    const std::string text = Text();
    const std::string zeros(100000, '\0');
    // Chunk sizes run from one byte to 11 more than the whole output; the empty input checks that
    // a stream with no data gives an empty string and 0.
    struct Case {
        std::string data;
        int windowBits;
        int chunk;
    } const cases[] = {
        {text, 15, static_cast<int>(text.size()) + 11},
        {text, 31, static_cast<int>(text.size()) + 11},
        {text, 15, 1},
        {text, 31, 100},
        {zeros, 15, 16},  // much output per input byte: the chunk fills many times
        {zeros, 31, 16},
        {"", 15, 8},
    };
    for (const Case& c : cases) {
        CInflateBuffer buffer(c.chunk);
        // Starting from "stale" shows that Inflate replaces the output rather than appending to
        // it.
        std::string out = "stale";
        const std::string packed = Deflate(c.data, c.windowBits);
        EXPECT_EQ(buffer.Inflate(packed.data(), static_cast<unsigned>(packed.size()), out), 0)
            << c.windowBits << "/" << c.chunk;
        EXPECT_EQ(out, c.data) << c.windowBits << "/" << c.chunk;
    }
}

TEST(InflateBuffer, BadInputIsAnErrorWithThePartSoFar) {
    const std::string text = Text();
    const std::string packed = Deflate(text, 31);
    std::string corrupt = Deflate(text, 15);
    // Flipping bits halfway through the compressed body gives Z_DATA_ERROR; what came out before
    // may not match the text, so this case skips the prefix check.
    corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
    std::string badHeader = packed;
    // With the gzip header's first byte replaced, nothing valid can come out, and an empty output
    // still passes as a prefix of the text.
    badHeader[0] = 'x';

    struct Case {
        const char* name;
        std::string data;
        int expected;
        bool partOfText;  // what came out is the start of the text
    } const cases[] = {
        {"truncated", packed.substr(0, packed.size() / 2), Z_BUF_ERROR, true},
        {"no trailer", packed.substr(0, packed.size() - 4), Z_BUF_ERROR, true},
        {"corrupt", corrupt, Z_DATA_ERROR, false},
        {"bad header", badHeader, Z_DATA_ERROR, true},
    };
    // A stream cut off before its end, halfway or missing only the last four bytes of its trailer,
    // gives Z_BUF_ERROR, with out holding the text inflated so far.
    for (const Case& c : cases) {
        CInflateBuffer buffer(64);
        std::string out;
        EXPECT_EQ(buffer.Inflate(c.data.data(), static_cast<unsigned>(c.data.size()), out),
                  c.expected)
            << c.name;
        if (c.partOfText) {
            EXPECT_EQ(out, text.substr(0, out.size())) << c.name;
        }
    }

    std::string out;
    // A null pointer with length 0 succeeds with nothing to read; a null pointer with a nonzero
    // length, or a chunk size of 0, returns Z_STREAM_ERROR.
    EXPECT_EQ(CInflateBuffer(64).Inflate(nullptr, 0, out), 0);
    EXPECT_EQ(CInflateBuffer(64).Inflate(nullptr, 5, out), Z_STREAM_ERROR);
    EXPECT_EQ(CInflateBuffer(0).Inflate(packed.data(), 10, out), Z_STREAM_ERROR);
}

// A stream that inflates to more than the limit stops there, whatever chunk size its
// announced length asked for (a huge one takes no more than the limit's room).
TEST(InflateBuffer, OutputPastTheLimitIsAnErrorWithTheLimitKept) {
    const std::string zeros(64 * 1024, '\0');
    struct Case {
        const char* name;
        size_t dataSize;
        int chunk;
        int expected;
    } const cases[] = {
        {"just the limit", 4096, 16, 0},
        {"one byte past it", 4097, 16, Z_MEM_ERROR},
        {"a bomb, small chunks", zeros.size(), 100, Z_MEM_ERROR},
        {"a bomb, a chunk of the largest length", zeros.size(), 0x7FFFFFFF, Z_MEM_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = zeros.substr(0, c.dataSize);
        const std::string packed = Deflate(data, 31);
        // The second argument is the 4096-byte output limit: 4096 zeros succeed, 4097 give
        // Z_MEM_ERROR, and out always holds the first 4096 bytes of the data.
        CInflateBuffer buffer(c.chunk, 4096);
        std::string out;
        EXPECT_EQ(buffer.Inflate(packed.data(), static_cast<unsigned>(packed.size()), out),
                  c.expected);
        EXPECT_EQ(out, data.substr(0, 4096));
    }
}

TEST(GzipInflateTo, FillsTheCallersBufferOnlyWithAWholeStream) {
    const std::string text = Text();
    const std::string gzip = Deflate(text, 31);
    // A windowBits of -15 makes raw deflate with no header; the cases expect GzipInflateTo to
    // accept it as well as gzip, and to refuse a zlib-framed stream.
    const std::string raw = Deflate(text, -15);
    const std::string zlib = Deflate(text, 15);
    std::string corrupt = gzip;
    corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
    // A capacity of exact succeeds and exact - 1 fails, so the whole output has to fit.
    const unsigned exact = static_cast<unsigned>(text.size());
    const struct Case {
        const char* name;
        std::string input;
        unsigned capacity;
        int result;
    } cases[] = {
        {"gzip", gzip, exact + 100, 0},
        {"gzip, buffer just large enough", gzip, exact, 0},
        {"raw deflate, read behind a zlib header", raw, exact + 100, 0},
        {"raw deflate, buffer just large enough", raw, exact, 0},
        {"gzip, buffer too small", gzip, exact - 1, -1},
        {"raw deflate, buffer too small", raw, exact - 1, -1},
        {"gzip truncated", gzip.substr(0, gzip.size() - 4), exact + 100, -1},
        {"raw deflate truncated", raw.substr(0, raw.size() / 2), exact + 100, -1},
        {"zlib stream", zlib, exact + 100, -1},
        {"corrupt gzip", corrupt, exact + 100, -1},
        {"nothing", std::string(), exact, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out(c.capacity, '\0');
        // size goes in as the buffer's capacity and, on success, comes back as the inflated
        // length.
        unsigned size = c.capacity;
        EXPECT_EQ(
            GzipInflateTo(c.input.data(), static_cast<unsigned>(c.input.size()), out.data(), &size),
            c.result);
        if (c.result == 0) {
            EXPECT_EQ(size, exact);
            EXPECT_EQ(out.substr(0, size), text);
        } else {
            EXPECT_EQ(size, c.capacity);  // untouched
        }
    }
}

}  // namespace
