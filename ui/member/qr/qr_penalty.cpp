// Penalty score of the symbol as masked, used to choose the data mask.
#include "ui/member/qr/qr_encoder.h"

namespace {

// Runs of five or more modules of one colour, and finder-like 1:1:3:1:1 patterns with
// light space around them, along one row or column.
int LinePenalty(const unsigned char* line, int n) {
    int score = 0;
    int run = 1;
    for (int i = 1; i <= n; ++i) {
        if (i < n && line[i] == line[i - 1]) {
            ++run;
            continue;
        }
        if (run >= 5) {
            score += run - 2;
        }
        run = 1;
    }
    auto light = [&](int i) { return i < 0 || i >= n || line[i] == 0; };
    static const unsigned char kPattern[7] = {1, 0, 1, 1, 1, 0, 1};
    for (int i = 0; i + 7 <= n; ++i) {
        bool match = true;
        for (int k = 0; k < 7 && match; ++k) {
            match = line[i + k] == kPattern[k];
        }
        if (!match || !light(i - 1) || !light(i + 7)) {
            continue;
        }
        const bool before = light(i - 2) && light(i - 3) && light(i - 4);
        const bool after = light(i + 8) && light(i + 9) && light(i + 10);
        if (before || after) {
            score += 40;
        }
    }
    return score;
}

}  // namespace

int CQrEncoder::Penalty() const {
    const int n = m_nModules;
    auto dark = [&](int x, int y) -> unsigned char {
        return (m_matrix[x][y] & (kFunctionDark | kMasked)) ? 1 : 0;
    };
    int score = 0;
    unsigned char line[kMaxModules];
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            line[y] = dark(x, y);
        }
        score += LinePenalty(line, n);
    }
    int lightCount = 0;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            line[x] = dark(x, y);
            lightCount += line[x] ? 0 : 1;
        }
        score += LinePenalty(line, n);
    }
    for (int x = 0; x + 1 < n; ++x) {
        for (int y = 0; y + 1 < n; ++y) {
            const unsigned char c = dark(x, y);
            if (dark(x + 1, y) == c && dark(x, y + 1) == c && dark(x + 1, y + 1) == c) {
                score += 3;
            }
        }
    }
    int d = 50 - 100 * lightCount / (n * n);
    d = d < 0 ? -d : d;
    score += d / 5 * 10;
    return score;
}
