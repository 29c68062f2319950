// Symbols written as images and read back by a real decoder (zbarimg from zbar-tools).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/temp_dir.h"
#include "ui/member/qr/qr_encoder.h"
#include "ui/member/qr/qr_tables.h"
#include "zbar_reader.h"

namespace {

// Indexed by level 0 to 3; used in image labels and parameterized test names.
const char* const kLevelNames[4] = {"L", "M", "Q", "H"};

class QrRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in SetUp stops each test before any symbol is written when the decoder is
        // missing.
        ASSERT_FALSE(qrtest::FindZbarimg().empty())
            << "zbarimg not found on PATH: install zbar-tools (scripts/install-deps)";
    }

    // Decodes the encoder's symbol and compares it with the exact bytes expected.
    void ExpectDecodes(const std::string& expected, const std::string& label) {
        // Each label gets its own image in the fixture's temporary directory, so the file name
        // shows which case failed.
        const std::string path = m_dir.file(label + ".pgm");
        // Writes the symbol from the most recent Encode or EncodeWith, so callers must encode
        // first.
        ASSERT_TRUE(qrtest::WritePgm(*m_encoder, path)) << path;
        std::string decoded;
        std::string error;
        // On failure the decoder's message is reported with the label.
        ASSERT_TRUE(qrtest::DecodeImage(path, &decoded, &error)) << label << ": " << error;
        EXPECT_EQ(decoded, expected) << label << " (version " << m_encoder->m_nVersion << ")";
    }

    testsupport::TempDir m_dir;
    // One encoder for the whole test; each encode replaces the previous symbol.
    std::unique_ptr<CQrEncoder> m_encoder = std::make_unique<CQrEncoder>();
};

// Cycles through a to z, so Letters(28) is the alphabet followed by "ab".
std::string Letters(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        s += static_cast<char>('a' + i % 26);
    }
    return s;
}

// Includes byte 0, so callers pass the length explicitly rather than relying on a terminator.
std::string AllByteValues() {
    std::string s;
    for (int i = 0; i < 256; ++i) {
        s += static_cast<char>(i);
    }
    return s;
}

TEST_F(QrRoundTrip, LevelHTextsOfEveryKind) {
    struct Case {
        const char* label;
        std::string text;
        // When nonzero, the version the encoder must choose for this text.
        int version;  // 0: not checked
    };
    const Case cases[] = {
        {"hello_world", "HELLO WORLD", 2},
        {"abc123", "ABC123", 1},
        {"digits", "01234567890123456789012345678901234567890", 3},
        {"url", "https://www.example.com/member/pay?order=20240501&user=alice", 0},
        {"wxpay", "weixin://wxpay/bizpayurl?pr=Ab3dEf9", 0},
        {"mixed", "ORDER 20240501000123 total 30.00 CNY", 0},
        {"chinese", "会员中心：支付成功，感谢您的使用！", 0},
        {"chinese_link", "https://pay.example.com/支付?a=1", 0},
        {"all_bytes", AllByteValues(), 0},
        // Data bit counts 24, 21, 28, 31, 38 (mod 8: 0, 5, 4, 7, 6) with room to spare, then
        // 68 and 71 bits where the terminator is cut to 4 and to 1 bit.
        {"bits_24", "123", 1},
        {"bits_21", "12", 1},
        {"bits_28", "1234", 1},
        {"bits_31", "12345", 1},
        {"bits_38", "1234567", 1},
        {"bits_68", "1234567890123456", 1},
        {"bits_71", "12345678901234567", 1},
        // Version information, and the three widths of the character count.
        {"v7", Letters(63), 7},
        {"v10", Letters(110), 10},
        {"v27", Letters(600), 27},
        {"v40", Letters(1273), 40},
    };
    for (const Case& c : cases) {
        // The explicit size keeps embedded zero bytes in the all_bytes case.
        ASSERT_EQ(m_encoder->Encode(c.text.data(), static_cast<int>(c.text.size())), 1) << c.label;
        if (c.version != 0) {
            EXPECT_EQ(m_encoder->m_nVersion, c.version) << c.label;
        }
        ExpectDecodes(c.text, c.label);
    }
}

TEST_F(QrRoundTrip, ShiftJisInKanjiMode) {
    m_encoder->m_bKanjiMode = true;
    // Two double-byte Shift JIS characters; with m_bKanjiMode set, the first segment must use
    // Kanji mode.
    const std::string text = "\x93\x5F\xE4\xAA";
    ASSERT_EQ(m_encoder->Encode(text.data(), static_cast<int>(text.size())), 1);
    ASSERT_EQ(m_encoder->m_segModes[0], CQrEncoder::kModeKanji);
    ExpectDecodes(text, "kanji");
}

TEST_F(QrRoundTrip, EveryLevelAndEveryMask) {
    const std::string link = "https://pay.example.com/wxpay?order=20240501-0001&amount=30.00";
    const std::string chinese = "支付成功：会员已续费 30 天";
    for (int level = 0; level < 4; ++level) {
        const std::string name = kLevelNames[level];
        // Mask -1 lets the encoder choose; the link loop below forces each of the eight masks.
        ASSERT_EQ(m_encoder->EncodeWith(level, -1, chinese.data(), -1), 1);
        ExpectDecodes(chinese, "chinese_" + name);
        for (int mask = 0; mask < 8; ++mask) {
            ASSERT_EQ(m_encoder->EncodeWith(level, mask, link.data(), -1), 1);
            ExpectDecodes(link, "link_" + name + std::to_string(mask));
        }
    }
}

// 8-bit texts that fill each version exactly: every block structure of the table is used,
// the terminator is cut or left out, and the next smaller version must not have been enough.
class QrEveryVersion : public QrRoundTrip, public ::testing::WithParamInterface<int> {};

TEST_P(QrEveryVersion, FilledToCapacity) {
    const int level = GetParam();
    for (int version = 1; version <= 40; ++version) {
        const int capacity = kQrVersionTable[version][kQrColDataCodewords + level];
        const int countWidth = version <= 9 ? 8 : 16;
        // Subtracts 4 bits for the mode and the count width from the data bits, then divides by 8.
        // A capacity of 100 codewords would give (800 - 4 - 8) / 8 = 98 letters.
        const std::string text = Letters((8 * capacity - 4 - countWidth) / 8);
        ASSERT_EQ(m_encoder->EncodeWith(level, -1, text.data(), static_cast<int>(text.size())), 1);
        EXPECT_EQ(m_encoder->m_nVersion, version);
        ExpectDecodes(text, std::string("v") + std::to_string(version) + kLevelNames[level]);
    }
}

// Runs FilledToCapacity once per level, named L, M, Q and H.
INSTANTIATE_TEST_SUITE_P(Levels, QrEveryVersion, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kLevelNames[info.param]);
                         });

}  // namespace
