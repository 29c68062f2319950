// The eight data masks: the condition of each, and tables built from it at compile time.
#pragma once

#include <cstdint>

// True where the mask inverts the data bit of module (x, y).
constexpr bool QrMaskCondition(int mask, int x, int y) {
    switch (mask) {
        case 0:
            return (x + y) % 2 == 0;
        case 1:
            return y % 2 == 0;
        case 2:
            return x % 3 == 0;
        case 3:
            return (x + y) % 3 == 0;
        case 4:
            return (x / 3 + y / 2) % 2 == 0;
        case 5:
            return (x * y) % 2 + (x * y) % 3 == 0;
        case 6:
            return ((x * y) % 2 + (x * y) % 3) % 2 == 0;
        default:
            return ((x + y) % 2 + (x * y) % 3) % 2 == 0;
    }
}

enum {
    kQrMaskPeriod = 12,  // every mask repeats every 12 modules both ways (periods 2, 3, 4, 6)
    kQrLineWords = 3,    // a row or column of up to 177 modules as bits, with light margins
    kQrLinePad = 4,      // module i of a line sits at bit i + 4
};

struct QrMaskTables {
    // cells[mask][x % 12][y % 12]: the condition.
    unsigned char cells[8][kQrMaskPeriod][kQrMaskPeriod];
    // The condition along column x (over y) for x % 12 = r, and along row y (over x) for
    // y % 12 = r, as line bits (module i at bit i + kQrLinePad); 0 in the margins.
    uint64_t columns[8][kQrMaskPeriod][kQrLineWords];
    uint64_t rows[8][kQrMaskPeriod][kQrLineWords];
};

constexpr QrMaskTables MakeQrMaskTables() {
    QrMaskTables t{};
    for (int mask = 0; mask < 8; ++mask) {
        for (int r = 0; r < kQrMaskPeriod; ++r) {
            for (int i = 0; i < kQrMaskPeriod; ++i) {
                t.cells[mask][r][i] = QrMaskCondition(mask, r, i) ? 1 : 0;
            }
            for (int i = 0; i + kQrLinePad < 64 * kQrLineWords; ++i) {
                const int bit = i + kQrLinePad;
                if (QrMaskCondition(mask, r, i)) {
                    t.columns[mask][r][bit / 64] |= uint64_t{1} << (bit % 64);
                }
                if (QrMaskCondition(mask, i, r)) {
                    t.rows[mask][r][bit / 64] |= uint64_t{1} << (bit % 64);
                }
            }
        }
    }
    return t;
}

inline constexpr QrMaskTables kQrMasks = MakeQrMaskTables();

// The tables hold for any coordinate: each condition repeats every 12 modules.
constexpr bool QrMasksRepeat() {
    for (int mask = 0; mask < 8; ++mask) {
        for (int x = 0; x < 3 * kQrMaskPeriod; ++x) {
            for (int y = 0; y < 3 * kQrMaskPeriod; ++y) {
                const bool cell = kQrMasks.cells[mask][x % kQrMaskPeriod][y % kQrMaskPeriod] != 0;
                if (cell != QrMaskCondition(mask, x, y)) {
                    return false;
                }
            }
        }
    }
    return true;
}
static_assert(QrMasksRepeat(), "every mask repeats every 12 modules");
