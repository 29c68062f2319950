// Known values of the standard: field and generator tables, Reed-Solomon codewords, format and
// version words, and the capacity table checked against the module layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "symbol_reader.h"
#include "ui/member/qr/qr_encoder.h"
#include "ui/member/qr/qr_galois.h"
#include "ui/member/qr/qr_tables.h"

namespace {

// Copies the e coefficient exponents stored for the generator polynomial of e error-correction
// codewords, so Generator(7) yields seven values and can be compared with a whole list at once.
std::vector<int> Generator(int e) {
    return std::vector<int>(kQrGalois.generator[e], kQrGalois.generator[e] + e);
}

// Checks the GF(256) tables built on the polynomial 0x11D and the stored generator polynomials
// against known values.
TEST(QrGalois, FieldTablesAndGeneratorPolynomials) {
    EXPECT_EQ(kQrGalois.exp[0], 1);
    EXPECT_EQ(kQrGalois.exp[8], 0x1D);  // x^8 reduced by 0x11D
    EXPECT_EQ(kQrGalois.exp[254], 0x8E);
    // Every nonzero byte must survive log followed by exp, so log inverts exp over all 255 nonzero
    // values; v starts at 1 because zero has no logarithm.
    for (int v = 1; v < 256; ++v) {
        ASSERT_EQ(kQrGalois.exp[kQrGalois.log[v]], v);
    }
    // Exponents of the generator polynomials as listed in the standard's annex.
    EXPECT_EQ(Generator(7), (std::vector<int>{87, 229, 146, 149, 238, 102, 21}));
    EXPECT_EQ(Generator(10), (std::vector<int>{251, 67, 46, 61, 118, 70, 64, 94, 32, 45}));
    EXPECT_EQ(Generator(13),
              (std::vector<int>{74, 152, 176, 100, 86, 100, 106, 104, 130, 218, 206, 140, 78}));
}

// Version 1-M is a single block: the symbol's codewords are the data, then the error
// correction, so whole encodes can be checked against the published examples too.
TEST(QrEcc, ReedSolomonCodewordsOfPublishedExamples) {
    // One published example: the 16 data codewords of the text at level 1-M and the 10
    // error-correction codewords it must produce.
    struct Case {
        const char* text;
        std::vector<unsigned char> data;
        std::vector<unsigned char> ecc;
    };
    const Case cases[] = {
        {"01234567",
         {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC,
          0x11},
         {0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55}},
        {"HELLO WORLD",
         {0x20, 0x5B, 0x0B, 0x78, 0xD1, 0x72, 0xDC, 0x4D, 0x43, 0x40, 0xEC, 0x11, 0xEC, 0x11, 0xEC,
          0x11},
         {0xC4, 0x23, 0x27, 0x77, 0xEB, 0xD7, 0xE7, 0xE2, 0x5D, 0x17}},
    };
    auto encoder = std::make_unique<CQrEncoder>();
    for (const Case& c : cases) {
        // ComputeEcc is checked on its own first, leaving its result in m_eccBlock; the full
        // encode below must then give the same bytes from the text alone.
        encoder->ComputeEcc(c.data.data(), static_cast<int>(c.data.size()),
                            static_cast<int>(c.ecc.size()));
        EXPECT_EQ(
            std::vector<unsigned char>(encoder->m_eccBlock, encoder->m_eccBlock + c.ecc.size()),
            c.ecc)
            << c.text;

        // With the version argument at -1 and a length of -1 (read up to the zero byte), these
        // short texts are expected to land in version 1.
        ASSERT_EQ(encoder->EncodeWith(CQrEncoder::kLevelM, -1, c.text, -1), 1) << c.text;
        ASSERT_EQ(encoder->m_nVersion, 1);
        // 26 = 16 data + 10 error-correction codewords; since 1-M has a single block, interleaving
        // leaves the data first and the error correction after it, which is what `expected` holds.
        ASSERT_EQ(encoder->m_nTotalCodewords, 26);
        std::vector<unsigned char> expected = c.data;
        expected.insert(expected.end(), c.ecc.begin(), c.ecc.end());
        EXPECT_EQ(std::vector<unsigned char>(encoder->m_codewords, encoder->m_codewords + 26),
                  expected)
            << c.text;
    }
}

// Checks all 32 format words, both as computed and as placed in the matrix at the smallest and the
// largest symbol size.
TEST(QrFormat, FormatWordsForEveryLevelAndMask) {
    // Rows L, M, Q, H; masks 0 to 7.
    const char* const kWords[4][8] = {
        {"111011111000100", "111001011110011", "111110110101010", "111100010011101",
         "110011000101111", "110001100011000", "110110001000001", "110100101110110"},
        {"101010000010010", "101000100100101", "101111001111100", "101101101001011",
         "100010111111001", "100000011001110", "100111110010111", "100101010100000"},
        {"011010101011111", "011000001101000", "011111100110001", "011101000000110",
         "010010010110100", "010000110000011", "010111011011010", "010101111101101"},
        {"001011010001001", "001001110111110", "001110011100111", "001100111010000",
         "000011101100010", "000001001010101", "000110100001100", "000100000111011"},
    };
    auto owner = std::make_unique<CQrEncoder>();
    CQrEncoder& encoder = *owner;
    for (int level = 0; level < 4; ++level) {
        for (int mask = 0; mask < 8; ++mask) {
            // Base 2 turns the 15-character row into the integer that FormatWord must return.
            const int expected = std::stoi(kWords[level][mask], nullptr, 2);
            EXPECT_EQ(CQrEncoder::FormatWord(level, mask), expected) << level << "/" << mask;
            // Both copies in the matrix, version 1 and version 40.
            for (int version : {1, 40}) {
                // The fields are set by hand instead of through Encode, so every level and mask
                // can be placed at a chosen version; m_nModules is 21 for version 1 and 177 for
                // version 40.
                encoder.m_nLevel = level;
                encoder.m_nVersion = version;
                encoder.m_nModules = 4 * version + 17;
                // Function patterns go first so that format placement runs on a matrix whose
                // reserved areas are already marked.
                encoder.PlaceFunctionPatterns();
                encoder.PlaceFormatInfo(mask);
                EXPECT_EQ(qrtest::ReadFormatWord(encoder, 0), expected);
                EXPECT_EQ(qrtest::ReadFormatWord(encoder, 1), expected);
                // Column 8, row n - 8 (that is 4V + 9) is the module that stays dark in every
                // symbol; placing the format bits must leave it flagged as both function and dark.
                EXPECT_EQ(encoder.m_matrix[8][encoder.m_nModules - 8],
                          CQrEncoder::kFunction | CQrEncoder::kFunctionDark);
            }
        }
    }
}

TEST(QrFormat, VersionWordsFromSevenOn) {
    // Versions 7 to 40 only, so the table has 34 entries and is indexed by version - 7.
    const int kWords[34] = {
        0x07C94, 0x085BC, 0x09A99, 0x0A4D3, 0x0BBF6, 0x0C762, 0x0D847, 0x0E60D, 0x0F928,
        0x10B78, 0x1145D, 0x12A17, 0x13532, 0x149A6, 0x15683, 0x168C9, 0x177EC, 0x18EC4,
        0x191E1, 0x1AFAB, 0x1B08E, 0x1CC1A, 0x1D33F, 0x1ED75, 0x1F250, 0x209D5, 0x216F0,
        0x228BA, 0x2379F, 0x24B0B, 0x2542E, 0x26A64, 0x27541, 0x28C69,
    };
    auto owner = std::make_unique<CQrEncoder>();
    CQrEncoder& encoder = *owner;
    for (int version = 1; version <= 40; ++version) {
        encoder.m_nVersion = version;
        encoder.m_nModules = 4 * version + 17;
        // The matrix is zeroed before each version so that modules left over from the previous
        // size cannot show up in the check.
        std::fill(&encoder.m_matrix[0][0], &encoder.m_matrix[0][0] + sizeof(encoder.m_matrix), 0);
        encoder.PlaceFunctionPatterns();
        const int n = encoder.m_nModules;
        // Below version 7 the two 6 x 3 areas (k / 3 gives 0 to 5, n - 11 + k % 3 gives the last
        // three columns before the finder gap) must stay zero, free for data.
        if (version < 7) {
            // No version blocks: the area is left to data.
            for (int k = 0; k < 18; ++k) {
                EXPECT_EQ(encoder.m_matrix[k / 3][n - 11 + k % 3], 0) << version;
                EXPECT_EQ(encoder.m_matrix[n - 11 + k % 3][k / 3], 0) << version;
            }
            continue;
        }
        // The computed word is compared with the table, and then both placed copies are compared
        // with it.
        EXPECT_EQ(CQrEncoder::VersionWord(version), kWords[version - 7]) << version;
        EXPECT_EQ(qrtest::ReadVersionWord(encoder, 0), kWords[version - 7]) << version;
        EXPECT_EQ(qrtest::ReadVersionWord(encoder, 1), kWords[version - 7]) << version;
    }
}

// The codeword counts of the table must match the modules left free by the function
// patterns, leaving the standard's remainder bits; the blocks must add up for every level.
TEST(QrTables, CapacitiesMatchTheModuleLayout) {
    auto owner = std::make_unique<CQrEncoder>();
    CQrEncoder& encoder = *owner;
    for (int version = 1; version <= 40; ++version) {
        // Table rows are indexed by the version number itself; the assertion on kQrColVersion
        // catches a table that is shifted by one row.
        const int* row = kQrVersionTable[version];
        ASSERT_EQ(row[kQrColVersion], version);
        encoder.m_nVersion = version;
        encoder.m_nModules = 4 * version + 17;
        std::fill(&encoder.m_matrix[0][0], &encoder.m_matrix[0][0] + sizeof(encoder.m_matrix), 0);
        encoder.PlaceFunctionPatterns();
        // Any module without the kFunction flag is free for data or remainder bits.
        int freeModules = 0;
        for (int x = 0; x < encoder.m_nModules; ++x) {
            for (int y = 0; y < encoder.m_nModules; ++y) {
                freeModules += (encoder.m_matrix[x][y] & CQrEncoder::kFunction) ? 0 : 1;
            }
        }
        // Remainder bits left over after whole codewords. For example, version 2 has 44 codewords,
        // so its free modules must number 8 * 44 + 7 = 359, while version 1 must have exactly 8 *
        // 26 = 208.
        const int remainder = version == 1    ? 0
                              : version <= 6  ? 7
                              : version <= 13 ? 0
                              : version <= 20 ? 3
                              : version <= 27 ? 4
                              : version <= 34 ? 3
                                              : 0;
        EXPECT_EQ(freeModules, 8 * row[kQrColTotalCodewords] + remainder) << version;

        for (int level = 0; level < 4; ++level) {
            // Each level has three columns per group: the block count, the codewords per block and
            // the data codewords per block. For version 5-Q, 2 blocks of (33, 15) plus 2 of (34,
            // 16) give 134 codewords in total, of which 62 are data.
            const int* first = row + kQrColFirstBlocks + 3 * level;
            const int* second = row + kQrColSecondBlocks + 3 * level;
            EXPECT_EQ(first[0] * first[1] + second[0] * second[1], row[kQrColTotalCodewords]);
            EXPECT_EQ(first[0] * first[2] + second[0] * second[2],
                      row[kQrColDataCodewords + level]);
            // e is the count of error-correction codewords per block, which must not exceed the
            // largest generator the field tables hold.
            const int e = first[1] - first[2];
            EXPECT_LE(e, QrGalois::kMaxEcc);
            // The second group's blocks are one codeword longer, so the longest block is first[1]
            // + 1 whenever a second group exists, and it must still fit kMaxBlock.
            EXPECT_LE(first[1] + (second[0] ? 1 : 0), CQrEncoder::kMaxBlock);
            if (second[0] != 0) {
                // Both groups share the same error-correction length and differ only by one data
                // codeword.
                EXPECT_EQ(second[1] - second[2], e) << version << "/" << level;
                EXPECT_EQ(second[2], first[2] + 1) << version << "/" << level;
            }
        }
    }
    // The largest table entries fix the encoder's buffer constants. 40-H holds 1276 data
    // codewords, or 10208 bits, which fits 4 + 16 + 1273 * 8 = 10204 bits of 8-bit data but not
    // 1274 bytes; that is the limit checked in the segment tests.
    EXPECT_EQ(kQrVersionTable[40][kQrColDataCodewords + CQrEncoder::kLevelL],
              CQrEncoder::kMaxDataCodewords);
    EXPECT_EQ(kQrVersionTable[40][kQrColTotalCodewords], CQrEncoder::kMaxCodewords);
    EXPECT_EQ(kQrVersionTable[40][kQrColDataCodewords + CQrEncoder::kLevelH], 1276);
}

}  // namespace
