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

std::string Text() {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "{\"code\":200,\"line\":" + std::to_string(i) + "}";
    return text;
}

TEST(InflateBuffer, InflatesZlibAndGzipAtAnyChunkSize) {
    const std::string text = Text();
    const std::string zeros(100000, '\0');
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
    corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
    std::string badHeader = packed;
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
    EXPECT_EQ(CInflateBuffer(64).Inflate(nullptr, 0, out), 0);
    EXPECT_EQ(CInflateBuffer(64).Inflate(nullptr, 5, out), Z_STREAM_ERROR);
    EXPECT_EQ(CInflateBuffer(0).Inflate(packed.data(), 10, out), Z_STREAM_ERROR);
}

TEST(GzipInflateTo, FillsTheCallersBufferOnlyWithAWholeStream) {
    const std::string text = Text();
    const std::string packed = Deflate(text, 31);
    std::string out(text.size() + 1, '\0');
    unsigned size = static_cast<unsigned>(out.size());
    ASSERT_EQ(GzipInflateTo(packed.data(), static_cast<unsigned>(packed.size()), out.data(), &size),
              0);
    EXPECT_EQ(out.substr(0, size), text);

    size = static_cast<unsigned>(text.size() - 1);  // too small
    EXPECT_EQ(GzipInflateTo(packed.data(), static_cast<unsigned>(packed.size()), out.data(), &size),
              -1);
    size = static_cast<unsigned>(out.size());
    EXPECT_EQ(GzipInflateTo(packed.data(), 20, out.data(), &size), -1);  // truncated
    const std::string zlib = Deflate(text, 15);
    EXPECT_EQ(GzipInflateTo(zlib.data(), static_cast<unsigned>(zlib.size()), out.data(), &size),
              -1);  // gzip only
}

}  // namespace
