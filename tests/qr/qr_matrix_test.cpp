// Layout of finished symbols (orientation included), the penalty score and the mask choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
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

// The penalty rules read one module at a time, as the standard states them.
int ReferencePenalty(const CQrEncoder& e) {
    const int n = e.m_nModules;
    auto dark = [&](int x, int y) {
        return (e.m_matrix[x][y] & (CQrEncoder::kFunctionDark | CQrEncoder::kMasked)) ? 1 : 0;
    };
    auto line = [&](bool column, int k, int i) {
        return i < 0 || i >= n ? 0 : (column ? dark(k, i) : dark(i, k));
    };
    int score = 0;
    for (int column = 0; column < 2; ++column) {
        for (int k = 0; k < n; ++k) {
            int run = 1;
            for (int i = 1; i <= n; ++i) {
                if (i < n && line(column, k, i) == line(column, k, i - 1)) {
                    ++run;
                    continue;
                }
                score += run >= 5 ? run - 2 : 0;
                run = 1;
            }
            static const int kPattern[7] = {1, 0, 1, 1, 1, 0, 1};
            for (int i = 0; i + 7 <= n; ++i) {
                bool match = line(column, k, i - 1) == 0 && line(column, k, i + 7) == 0;
                for (int j = 0; j < 7; ++j) {
                    match = match && line(column, k, i + j) == kPattern[j];
                }
                bool before = true;
                bool after = true;
                for (int j = 2; j <= 4; ++j) {
                    before = before && line(column, k, i - j) == 0;
                    after = after && line(column, k, i + 6 + j) == 0;
                }
                score += match && (before || after) ? 40 : 0;
            }
        }
    }
    int light = 0;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            light += dark(x, y) ? 0 : 1;
            if (x + 1 < n && y + 1 < n && dark(x + 1, y) == dark(x, y) &&
                dark(x, y + 1) == dark(x, y) && dark(x + 1, y + 1) == dark(x, y)) {
                score += 3;
            }
        }
    }
    const int d = std::abs(50 - 100 * light / (n * n));
    return score + d / 5 * 10;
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

// Random matrices of every size class (one, two and three words of bits per line), from
// scattered modules to long runs, with finder-like patterns planted against the edges.
TEST(QrPenalty, MatchesTheRulesModuleByModule) {
    auto e = std::make_unique<CQrEncoder>();
    std::mt19937 random(2024);
    const int sizes[] = {1, 4, 5, 7, 11, 21, 45, 59, 60, 61, 64, 73, 117, 121, 177};
    const double sameAsPrevious[] = {0.0, 0.5, 0.8, 0.95};
    for (int n : sizes) {
        for (double same : sameAsPrevious) {
            for (int round = 0; round < 4; ++round) {
                std::memset(e->m_matrix, 0, sizeof(e->m_matrix));
                e->m_nModules = n;
                std::bernoulli_distribution keep(same);
                int module = 0;
                for (int x = 0; x < n; ++x) {
                    for (int y = 0; y < n; ++y) {
                        module = keep(random) ? module : static_cast<int>(random() % 2);
                        e->m_matrix[x][y] = static_cast<unsigned char>(module);
                    }
                }
                // A 1:1:3:1:1 pattern at the top or bottom end of a column and of a row.
                if (n >= 7) {
                    const int at = round % 2 == 0 ? 0 : n - 7;
                    const int line = static_cast<int>(random() % n);
                    for (int j = 0; j < 7; ++j) {
                        const unsigned char dark = (j == 1 || j == 5) ? 0 : 1;
                        e->m_matrix[line][at + j] = dark;
                        e->m_matrix[at + j][line] = dark;
                    }
                }
                ASSERT_EQ(e->Penalty(), ReferencePenalty(*e))
                    << "n " << n << ", same " << same << ", round " << round;
            }
        }
    }
}

// The mask chosen is the lowest penalty by the rules (the lower number on a tie), for symbols
// of every level from version 1 to 40, with and without version information.
TEST(QrPenalty, ChosenMaskHasTheLowestPenaltyByTheRules) {
    auto e = std::make_unique<CQrEncoder>();
    const std::string texts[] = {
        "1",
        "HELLO WORLD",
        "https://example.com/pay?order=20240501000123&amount=30.00",
        std::string(150, 'x'),
        std::string(400, '7') + "abc",
        std::string(1200, 'Q'),
        std::string(1270, 'z'),
    };
    for (const std::string& text : texts) {
        for (int level = CQrEncoder::kLevelL; level <= CQrEncoder::kLevelH; ++level) {
            int penalties[8];
            int lowest = 0;
            for (int mask = 0; mask < 8; ++mask) {
                ASSERT_EQ(e->EncodeWith(level, mask, text.data(), static_cast<int>(text.size())),
                          1);
                penalties[mask] = ReferencePenalty(*e);
                lowest = penalties[mask] < penalties[lowest] ? mask : lowest;
            }
            ASSERT_EQ(e->EncodeWith(level, -1, text.data(), static_cast<int>(text.size())), 1);
            EXPECT_EQ(qrtest::ReadMask(*e), lowest)
                << text.size() << " bytes, level " << level << ", version " << e->m_nVersion;
        }
    }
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
