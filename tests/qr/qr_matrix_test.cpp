// Layout of finished symbols (orientation included), the penalty score and the mask choice.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "symbol_reader.h"
#include "ui/member/qr/qr_encoder.h"
#include "ui/member/qr/qr_tables.h"

namespace {

// Fills the n x n matrix from rows of '#' (dark) and '.' (light); row i is y = i.
void SetRows(CQrEncoder& e, const std::string* rows, int n) {
    std::memset(e.m_matrix, 0, sizeof(e.m_matrix));
    e.m_nModules = n;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            e.m_matrix[x][y] = rows[y][x] == '#' ? 1 : 0;
        }
    }
}

void SetSameRows(CQrEncoder& e, const std::string& row) {
    const int n = static_cast<int>(row.size());
    std::string rows[CQrEncoder::kMaxModules];
    for (int y = 0; y < n; ++y) {
        rows[y] = row;
    }
    SetRows(e, rows, n);
}

void Transpose(CQrEncoder& e) {
    for (int x = 0; x < e.m_nModules; ++x) {
        for (int y = 0; y < x; ++y) {
            std::swap(e.m_matrix[x][y], e.m_matrix[y][x]);
        }
    }
}

bool IsFinderAt(const CQrEncoder& e, int left, int top) {
    for (int dy = 0; dy < 7; ++dy) {
        for (int dx = 0; dx < 7; ++dx) {
            const bool ring = dx == 0 || dy == 0 || dx == 6 || dy == 6;
            const bool centre = dx >= 2 && dx <= 4 && dy >= 2 && dy <= 4;
            if (e.m_matrix[left + dx][top + dy] != ((ring || centre) ? 1 : 0)) {
                return false;
            }
        }
    }
    return true;
}

TEST(QrMatrix, FinishedSymbolInStandardOrientation) {
    auto e = std::make_unique<CQrEncoder>();
    const std::string text(63, 'x');  // version 7: version blocks and six alignment patterns
    ASSERT_EQ(e->Encode(text.data(), static_cast<int>(text.size())), 1);
    ASSERT_EQ(e->m_nVersion, 7);
    const int n = e->m_nModules;
    ASSERT_EQ(n, 45);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            ASSERT_LE(e->m_matrix[x][y], 1);
        }
    }
    EXPECT_TRUE(IsFinderAt(*e, 0, 0));
    EXPECT_TRUE(IsFinderAt(*e, n - 7, 0));
    EXPECT_TRUE(IsFinderAt(*e, 0, n - 7));
    EXPECT_FALSE(IsFinderAt(*e, n - 7, n - 7));
    // Timing along row 6 and column 6; the dark module beside the bottom-left finder.
    for (int i = 8; i <= n - 9; ++i) {
        EXPECT_EQ(e->m_matrix[i][6], i % 2 == 0 ? 1 : 0) << i;
        EXPECT_EQ(e->m_matrix[6][i], i % 2 == 0 ? 1 : 0) << i;
    }
    EXPECT_EQ(e->m_matrix[8][n - 8], 1);
    // Alignment centres at (22, 22), (22, 38), (38, 22), (38, 38) and on the timing lines.
    for (int a : {6, 22, 38}) {
        for (int b : {6, 22, 38}) {
            if ((a == 6 && b == 6) || (a == 38 && b == 6) || (a == 6 && b == 38)) {
                continue;  // finder corners
            }
            EXPECT_EQ(e->m_matrix[a][b], 1) << a << "," << b;
            EXPECT_EQ(e->m_matrix[a + 1][b], 0) << a << "," << b;
            EXPECT_EQ(e->m_matrix[a][b - 2], 1) << a << "," << b;
        }
    }
    const int mask = qrtest::ReadMask(*e);
    ASSERT_GE(mask, 0);
    EXPECT_EQ(qrtest::ReadFormatWord(*e, 1), CQrEncoder::FormatWord(CQrEncoder::kLevelH, mask));
    EXPECT_EQ(qrtest::ReadVersionWord(*e, 0), 0x07C94);
    EXPECT_EQ(qrtest::ReadVersionWord(*e, 1), 0x07C94);
}

TEST(QrMatrix, FirstCodewordFillsTheBottomRightCornerUpwards) {
    auto e = std::make_unique<CQrEncoder>();
    ASSERT_EQ(e->EncodeWith(CQrEncoder::kLevelH, 0, "HELLO WORLD", -1), 1);
    const int n = e->m_nModules;
    const int first = e->m_codewords[0];
    // Bits 7..0 of the first codeword at (n-1, n-1), (n-2, n-1), (n-1, n-2) ... under mask 0.
    for (int bit = 0; bit < 8; ++bit) {
        const int x = n - 1 - bit % 2;
        const int y = n - 1 - bit / 2;
        const int data = (first >> (7 - bit)) & 1;
        const int masked = data ^ ((x + y) % 2 == 0 ? 1 : 0);
        EXPECT_EQ(e->m_matrix[x][y], masked) << bit;
    }
}

TEST(QrPenalty, HandMatrices) {
    auto e = std::make_unique<CQrEncoder>();
    // All light, 5 x 5: runs of 5 in ten lines (3 each), 16 squares (3 each), no balance (100).
    SetSameRows(*e, ".....");
    EXPECT_EQ(e->Penalty(), 30 + 48 + 100);
    SetSameRows(*e, "#####");
    EXPECT_EQ(e->Penalty(), 30 + 48 + 100);

    // Checkerboard: nothing at all.
    const std::string board[6] = {"#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#"};
    SetRows(*e, board, 6);
    EXPECT_EQ(e->Penalty(), 0);

    // Every row a finder-like pattern touching both edges: 7 x 40; every column one run of 7
    // (5 each); columns 2-4 alike give 12 squares; 14 of 49 light: d = 22, 40.
    SetSameRows(*e, "#.###.#");
    EXPECT_EQ(e->Penalty(), 280 + 35 + 36 + 40);
    Transpose(*e);
    EXPECT_EQ(e->Penalty(), 280 + 35 + 36 + 40);

    // The pattern with one light module on each side but dark beyond both: no finder score.
    // Columns: 11 runs of 11 (9 each); squares in columns 4-6: 20; 44 of 121 light: d = 14, 20.
    SetSameRows(*e, "#.#.###.#.#");
    EXPECT_EQ(e->Penalty(), 99 + 60 + 20);
    // Light beyond the right side: 40 per row; squares also in columns 9-10; 55 light: 10.
    SetSameRows(*e, "#.#.###.#..");
    EXPECT_EQ(e->Penalty(), 440 + 99 + 90 + 10);
}

// Texts whose lowest penalty is shared by two masks: the lower mask number wins.
TEST(QrPenalty, MaskWithTheLowestPenaltyTieGoesToTheLowerNumber) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {{"14", 0}, {"338", 1}, {"65", 2}, {"HELLO WORLD", -1}};
    auto e = std::make_unique<CQrEncoder>();
    for (const Case& c : cases) {
        int penalties[8];
        int lowest = 0;
        for (int mask = 0; mask < 8; ++mask) {
            ASSERT_EQ(e->EncodeWith(CQrEncoder::kLevelH, mask, c.text, -1), 1);
            ASSERT_EQ(qrtest::ReadMask(*e), mask);
            penalties[mask] = e->Penalty();
            if (penalties[mask] < penalties[lowest]) {
                lowest = mask;
            }
        }
        int ties = 0;
        for (int p : penalties) {
            ties += p == penalties[lowest] ? 1 : 0;
        }
        if (c.expected >= 0) {
            EXPECT_EQ(lowest, c.expected) << c.text;
            EXPECT_GE(ties, 2) << c.text;
        }
        ASSERT_EQ(e->Encode(c.text, -1), 1);
        EXPECT_EQ(qrtest::ReadMask(*e), lowest) << c.text;
    }
}

}  // namespace
