// Segmentation, bit costs, the bit stream, terminator and padding, and the size limits.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/member/qr/qr_encoder.h"

namespace {

using Segments = std::vector<std::pair<int, int>>;  // mode, length
constexpr int N = CQrEncoder::kModeNumeric;
constexpr int A = CQrEncoder::kModeAlnum;
constexpr int B = CQrEncoder::kModeByte;
constexpr int K = CQrEncoder::kModeKanji;

Segments SegmentsOf(const CQrEncoder& e) {
    Segments out;
    for (int i = 0; i < e.m_nSegments; ++i) {
        out.emplace_back(e.m_segModes[i], e.m_segLengths[i]);
    }
    return out;
}

std::vector<unsigned char> DataCodewords(const CQrEncoder& e, int count) {
    return std::vector<unsigned char>(e.m_dataCodewords, e.m_dataCodewords + count);
}

const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(QrSegments, BitCostPerModeAndGroup) {
    auto e = std::make_unique<CQrEncoder>();
    struct Case {
        int mode, length, group, bits;
    };
    const Case cases[] = {
        {N, 3, 0, 24},   {N, 4, 0, 28},   {N, 5, 0, 31}, {N, 5, 1, 33}, {N, 5, 2, 35},
        {A, 11, 0, 74},  {A, 6, 0, 46},   {A, 6, 1, 48}, {A, 6, 2, 50}, {B, 10, 0, 92},
        {B, 10, 1, 100}, {B, 10, 2, 100}, {K, 4, 0, 38}, {K, 4, 1, 40}, {K, 4, 2, 42},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(e->GetBitLength(c.mode, c.length, c.group), c.bits)
            << c.mode << "/" << c.length << "/" << c.group;
    }
}

TEST(QrSegments, ModesChosenByCost) {
    struct Case {
        std::string text;
        Segments segments;
        int bits;
    };
    const Case cases[] = {
        {"HELLO WORLD", {{A, 11}}, 74},
        // Two segments would cost 54 bits against 46 as one.
        {"ABC123", {{A, 6}}, 46},
        {"0123456789", {{N, 10}}, 48},
        // A long digit run pays for a segment of its own.
        {"ABCDEF0123456789012345", {{A, 6}, {N, 16}}, 114},
        {"order12345678901234567890", {{B, 5}, {N, 20}}, 133},
        // Lower case is 8-bit; the short alphanumeric runs between are merged in.
        {"https://www.example.com/member", {{B, 30}}, 252},
        // UTF-8 text and Shift-JIS bytes alike stay 8-bit while Kanji mode is off.
        {"支付成功", {{B, 12}}, 108},
        {"\x93\x5F\xE4\xAA", {{B, 4}}, 44},
    };
    auto e = std::make_unique<CQrEncoder>();
    for (const Case& c : cases) {
        ASSERT_TRUE(e->EncodeSegments(Bytes(c.text), static_cast<int>(c.text.size()), 0)) << c.text;
        EXPECT_EQ(SegmentsOf(*e), c.segments) << c.text;
        EXPECT_EQ(e->m_nDataBits, c.bits) << c.text;
    }
}

// Whatever the text, Encode never forms a Kanji segment for UTF-8 input.
TEST(QrSegments, Utf8ChineseNeverGoesToKanjiMode) {
    const std::string texts[] = {
        "会员中心支付成功谢谢您的使用会员中心支付成功谢谢您的使用",
        "https://pay.example.com/支付?a=1",
        "订单：20240501，金额：30元",
    };
    auto e = std::make_unique<CQrEncoder>();
    for (const std::string& text : texts) {
        ASSERT_EQ(e->Encode(text.data(), static_cast<int>(text.size())), 1) << text;
        for (int i = 0; i < e->m_nSegments; ++i) {
            EXPECT_NE(e->m_segModes[i], K) << text;
        }
    }
}

TEST(QrSegments, KanjiModeReadsShiftJisPairs) {
    struct Case {
        std::string bytes;
        Segments segments;
    };
    const Case cases[] = {
        {"\x93\x5F\xE4\xAA", {{K, 4}}},
        {"\x9F\xFC", {{K, 2}}},
        {"\x9F\xFD", {{B, 2}}},  // beyond the first Kanji range
        {"\xEB\xBF", {{K, 2}}},
        {"\xEB\xC0", {{B, 2}}},  // beyond the second Kanji range
        {"\x81\x3F", {{B, 2}}},  // trail byte too low
        {"\x93", {{B, 1}}},      // lead byte without a trail byte
    };
    auto e = std::make_unique<CQrEncoder>();
    e->m_bKanjiMode = true;
    for (const Case& c : cases) {
        ASSERT_TRUE(e->EncodeSegments(Bytes(c.bytes), static_cast<int>(c.bytes.size()), 0));
        EXPECT_EQ(SegmentsOf(*e), c.segments) << testing::PrintToString(c.bytes);
    }
    // The standard's example characters: 0x935F -> 0xD9F, 0xE4AA -> 0x1AAA.
    ASSERT_EQ(e->Encode("\x93\x5F\xE4\xAA", 4), 1);
    EXPECT_EQ(e->m_nDataBits, 38);
    EXPECT_EQ(DataCodewords(*e, 9),
              (std::vector<unsigned char>{0x80, 0x26, 0xCF, 0xEA, 0xA8, 0x00, 0xEC, 0x11, 0xEC}));
}

// Pad codewords start after the terminator, which here spills into a byte of its own.
TEST(QrSegments, TerminatorAndPadCodewords) {
    auto e = std::make_unique<CQrEncoder>();
    ASSERT_EQ(e->Encode("12345", 0), 1);
    EXPECT_EQ(e->m_nDataBits, 31);
    EXPECT_EQ(DataCodewords(*e, 9),
              (std::vector<unsigned char>{0x10, 0x14, 0x7B, 0x5A, 0x00, 0xEC, 0x11, 0xEC, 0x11}));

    // 71 bits in a 72-bit version: a one-bit terminator and no pad codeword.
    ASSERT_EQ(e->Encode("12345678901234567", 0), 1);
    EXPECT_EQ(e->m_nVersion, 1);
    EXPECT_EQ(e->m_nDataBits, 71);
    EXPECT_EQ(e->m_dataCodewords[8] & 0x01, 0);
}

TEST(QrSegments, PutBitsAppendsMostSignificantFirstWithinTheLimit) {
    auto e = std::make_unique<CQrEncoder>();
    std::memset(e->m_dataCodewords, 0xFF, 2);
    EXPECT_EQ(e->PutBits(0, 0x5, 3), 3);
    EXPECT_EQ(e->PutBits(3, 0x0, 6), 9);
    EXPECT_EQ(e->m_dataCodewords[0], 0xA0);
    EXPECT_EQ(e->m_dataCodewords[1], 0x7F);
    EXPECT_EQ(e->PutBits(CQrEncoder::kMaxBits - 4, 0xF, 4), CQrEncoder::kMaxBits);
    EXPECT_EQ(e->PutBits(CQrEncoder::kMaxBits - 3, 0xF, 4), -1);
    EXPECT_EQ(e->PutBits(-1, 1, 1), -1);
}

TEST(QrLimits, EmptyAndOversizedTextsAreRefused) {
    auto e = std::make_unique<CQrEncoder>();
    ASSERT_EQ(e->Encode("HELLO WORLD", -1), 1);
    const auto before = std::make_unique<CQrEncoder>(*e);
    const auto unchanged = [&] {
        return std::memcmp(before->m_matrix, e->m_matrix, sizeof(e->m_matrix)) == 0 &&
               e->m_nModules == before->m_nModules;
    };

    struct Case {
        std::string text;
        int version;  // 0: refused
    };
    const Case cases[] = {
        {std::string(1273, 'a'), 40},  // 8-bit capacity of 40-H
        {std::string(1274, 'a'), 0},
        {std::string(3057, '7'), 40},  // numeric capacity of 40-H
        {std::string(3058, '7'), 0},
        {std::string(1852, 'Q'), 40},  // alphanumeric capacity of 40-H
        {std::string(1853, 'Q'), 0},
    };
    for (const Case& c : cases) {
        const int result = e->Encode(c.text.data(), static_cast<int>(c.text.size()));
        EXPECT_EQ(result, c.version != 0 ? 1 : 0) << c.text.size() << " x " << c.text[0];
        if (c.version != 0) {
            EXPECT_EQ(e->m_nVersion, c.version);
            ASSERT_EQ(e->Encode("HELLO WORLD", -1), 1);
        } else {
            EXPECT_TRUE(unchanged()) << c.text.size();
        }
    }

    EXPECT_EQ(e->Encode("", 0), 0);
    EXPECT_EQ(e->Encode("", -5), 0);
    EXPECT_EQ(e->Encode(nullptr, 3), 0);
    EXPECT_TRUE(unchanged());

    // More class changes than there is room for segments: refused, nothing overrun.
    std::string alternating;
    for (int i = 0; i < 4000; ++i) {
        alternating += i % 2 ? "1" : "a";
    }
    EXPECT_EQ(e->Encode(alternating.data(), static_cast<int>(alternating.size())), 0);
    EXPECT_TRUE(unchanged());

    EXPECT_EQ(e->EncodeWith(4, -1, "A", 1), 0);
    EXPECT_EQ(e->EncodeWith(CQrEncoder::kLevelH, 8, "A", 1), 0);
}

TEST(QrLimits, LengthBelowOneReadsUpToTheZeroByte) {
    auto a = std::make_unique<CQrEncoder>();
    auto b = std::make_unique<CQrEncoder>();
    ASSERT_EQ(a->Encode("PAY 30", 0), 1);
    ASSERT_EQ(b->Encode("PAY 30\0IGNORED", 6), 1);
    EXPECT_EQ(std::memcmp(a->m_matrix, b->m_matrix, sizeof(a->m_matrix)), 0);
    // With an explicit length a zero byte is data like any other.
    ASSERT_EQ(b->Encode("A\0B", 3), 1);
    EXPECT_EQ(b->m_nDataBits, 12 + 24);
}

}  // namespace
