#include "ui/member/qr/qr_mask_scorer.h"

namespace {

using Line = CQrMaskScorer::Line;
constexpr int kWords = kQrLineWords;

// Bit b of the result is bit b + K of the line (the module K further on).
template <int K>
Line Ahead(const Line& a) {
    static_assert(K > 0 && K < 64, "shift within a word");
    Line r;
    for (int j = 0; j < kWords; ++j) {
        r.w[j] = a.w[j] >> K;
        if (j + 1 < kWords) {
            r.w[j] |= a.w[j + 1] << (64 - K);
        }
    }
    return r;
}

// Bit b of the result is bit b - K of the line (the module K before).
template <int K>
Line Behind(const Line& a) {
    static_assert(K > 0 && K < 64, "shift within a word");
    Line r;
    for (int j = 0; j < kWords; ++j) {
        r.w[j] = a.w[j] << K;
        if (j > 0) {
            r.w[j] |= a.w[j - 1] >> (64 - K);
        }
    }
    return r;
}

// Bits from..to (inclusive); none when to < from.
Line Range(int from, int to) {
    Line r{};
    for (int b = from; b <= to; ++b) {
        r.w[b / 64] |= uint64_t{1} << (b % 64);
    }
    return r;
}

int Count(const Line& a) {
    int count = 0;
    for (int j = 0; j < kWords; ++j) {
        count += __builtin_popcountll(a.w[j]);
    }
    return count;
}

// Counts set bits one by one: for masks that are mostly empty.
int CountSparse(const Line& a) {
    int count = 0;
    for (int j = 0; j < kWords; ++j) {
        for (uint64_t w = a.w[j]; w != 0; w &= w - 1) {
            ++count;
        }
    }
    return count;
}

// Where each line of modules may hold a run start of 5 (i <= n - 5), a finder-like pattern
// (i <= n - 7) and a 2 x 2 square (i <= n - 2).
struct Ranges {
    Line run5;
    Line pattern;
    Line square;
    explicit Ranges(int n)
        : run5(Range(kQrLinePad, kQrLinePad + n - 5)),
          pattern(Range(kQrLinePad, kQrLinePad + n - 7)),
          square(Range(kQrLinePad, kQrLinePad + n - 2)) {}
};

// Runs of five or more modules of one colour (k - 2 each), and 1:1:3:1:1 patterns with light
// at both sides and four light modules at one side (40 each), along one line. Outside the
// symbol is light: the margins of a line are 0.
int LinePenalty(const Line& dark, const Ranges& ranges) {
    const Line d1 = Ahead<1>(dark);
    const Line d2 = Ahead<2>(dark);
    const Line d3 = Ahead<3>(dark);
    const Line d4 = Ahead<4>(dark);
    const Line d5 = Ahead<5>(dark);
    const Line d6 = Ahead<6>(dark);
    const Line d7 = Ahead<7>(dark);
    const Line d8 = Ahead<8>(dark);
    const Line d9 = Ahead<9>(dark);
    const Line d10 = Ahead<10>(dark);
    const Line b1 = Behind<1>(dark);
    const Line b2 = Behind<2>(dark);
    const Line b3 = Behind<3>(dark);
    const Line b4 = Behind<4>(dark);
    Line allDark;   // five dark modules from here
    Line allLight;  // five light modules from here
    Line pattern;
    for (int j = 0; j < kWords; ++j) {
        const uint64_t a = dark.w[j];
        allDark.w[j] = a & d1.w[j] & d2.w[j] & d3.w[j] & d4.w[j];
        allLight.w[j] = ~(a | d1.w[j] | d2.w[j] | d3.w[j] | d4.w[j]) & ranges.run5.w[j];
        const uint64_t core =
            a & ~d1.w[j] & d2.w[j] & d3.w[j] & d4.w[j] & ~d5.w[j] & d6.w[j] & ~b1.w[j] & ~d7.w[j];
        const uint64_t before = ~(b2.w[j] | b3.w[j] | b4.w[j]);
        const uint64_t after = ~(d8.w[j] | d9.w[j] | d10.w[j]);
        pattern.w[j] = core & (before | after) & ranges.pattern.w[j];
    }
    // A run of k >= 5 holds k - 4 windows of five and one first window: k - 2.
    const Line darkStart = [&] {
        const Line previous = Behind<1>(allDark);
        Line r;
        for (int j = 0; j < kWords; ++j) {
            r.w[j] = allDark.w[j] & ~previous.w[j];
        }
        return r;
    }();
    const Line lightStart = [&] {
        const Line previous = Behind<1>(allLight);
        Line r;
        for (int j = 0; j < kWords; ++j) {
            r.w[j] = allLight.w[j] & ~previous.w[j];
        }
        return r;
    }();
    return CountSparse(allDark) + CountSparse(allLight) +
           2 * (CountSparse(darkStart) + CountSparse(lightStart)) + 40 * CountSparse(pattern);
}

}  // namespace

void CQrMaskScorer::Lines::Clear(int modules) {
    n = modules;
    for (int i = 0; i < n; ++i) {
        columns[i] = Line{};
        rows[i] = Line{};
    }
}

void CQrMaskScorer::Lines::Set(int x, int y, bool on) {
    const int bx = x + kQrLinePad;
    const int by = y + kQrLinePad;
    const uint64_t xBit = uint64_t{1} << (bx % 64);
    const uint64_t yBit = uint64_t{1} << (by % 64);
    uint64_t& column = columns[x].w[by / 64];
    uint64_t& row = rows[y].w[bx / 64];
    column = on ? (column | yBit) : (column & ~yBit);
    row = on ? (row | xBit) : (row & ~xBit);
}

CQrMaskScorer::CQrMaskScorer(const CQrEncoder& encoder) {
    const int n = encoder.m_nModules;
    m_fixed.Clear(n);
    m_maskable.Clear(n);
    m_dark.n = n;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            const unsigned char module = encoder.m_matrix[x][y];
            if (module & CQrEncoder::kFunction) {
                m_fixed.Set(x, y, (module & CQrEncoder::kFunctionDark) != 0);
            } else {
                m_fixed.Set(x, y, (module & CQrEncoder::kData) != 0);
                m_maskable.Set(x, y, true);
            }
        }
    }
}

int CQrMaskScorer::Score(const CQrEncoder& encoder, int mask) {
    const int n = m_dark.n;
    // The format information sits on function modules of column 8 and row 8.
    for (int i = 0; i < n; ++i) {
        const unsigned char column8 = encoder.m_matrix[8][i];
        if (column8 & CQrEncoder::kFunction) {
            m_fixed.Set(8, i, (column8 & CQrEncoder::kFunctionDark) != 0);
        }
        const unsigned char row8 = encoder.m_matrix[i][8];
        if (row8 & CQrEncoder::kFunction) {
            m_fixed.Set(i, 8, (row8 & CQrEncoder::kFunctionDark) != 0);
        }
    }
    for (int i = 0; i < n; ++i) {
        const uint64_t* columnMask = kQrMasks.columns[mask][i % kQrMaskPeriod];
        const uint64_t* rowMask = kQrMasks.rows[mask][i % kQrMaskPeriod];
        for (int j = 0; j < kWords; ++j) {
            m_dark.columns[i].w[j] =
                m_fixed.columns[i].w[j] ^ (m_maskable.columns[i].w[j] & columnMask[j]);
            m_dark.rows[i].w[j] = m_fixed.rows[i].w[j] ^ (m_maskable.rows[i].w[j] & rowMask[j]);
        }
    }
    return ScoreLines(m_dark);
}

int CQrMaskScorer::ScoreAsIs(const CQrEncoder& encoder) {
    const int n = encoder.m_nModules;
    Lines dark;
    dark.Clear(n);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            if (encoder.m_matrix[x][y] & (CQrEncoder::kFunctionDark | CQrEncoder::kMasked)) {
                dark.Set(x, y, true);
            }
        }
    }
    return ScoreLines(dark);
}

int CQrMaskScorer::ScoreLines(const Lines& dark) {
    const int n = dark.n;
    const Ranges ranges(n);
    int score = 0;
    int darkCount = 0;
    for (int i = 0; i < n; ++i) {
        score += LinePenalty(dark.columns[i], ranges);
        score += LinePenalty(dark.rows[i], ranges);
        darkCount += Count(dark.columns[i]);
    }
    // 2 x 2 squares: modules equal to their right neighbour in two columns, at y and y + 1,
    // and equal to the one below.
    for (int x = 0; x + 1 < n; ++x) {
        const Line& a = dark.columns[x];
        const Line& b = dark.columns[x + 1];
        Line across;
        for (int j = 0; j < kWords; ++j) {
            across.w[j] = ~(a.w[j] ^ b.w[j]);
        }
        const Line acrossBelow = Ahead<1>(across);
        const Line below = Ahead<1>(a);
        Line squares;
        for (int j = 0; j < kWords; ++j) {
            squares.w[j] =
                across.w[j] & acrossBelow.w[j] & ~(a.w[j] ^ below.w[j]) & ranges.square.w[j];
        }
        score += 3 * Count(squares);
    }
    const int lightCount = n * n - darkCount;
    int d = 50 - 100 * lightCount / (n * n);
    d = d < 0 ? -d : d;
    return score + d / 5 * 10;
}
