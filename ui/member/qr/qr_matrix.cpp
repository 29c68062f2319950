// Function patterns, codeword placement, data masks and format information.
#include "ui/member/qr/qr_encoder.h"
#include "ui/member/qr/qr_mask.h"
#include "ui/member/qr/qr_tables.h"

namespace {

// Remainder of value (already shifted left by the generator's degree) divided by generator.
int BchRemainder(int value, int generator, int degree) {
    // Long division over GF(2): each set bit from 31 down to degree is cancelled by XOR with the
    // generator shifted up to it, leaving only the remainder below bit degree.
    for (int bit = 31; bit >= degree; --bit) {
        if ((value >> bit) & 1) {
            value ^= generator << (bit - degree);
        }
    }
    return value;
}

}  // namespace

int CQrEncoder::FormatWord(int level, int mask) {
    static const int kLevelBits[4] = {1, 0, 3, 2};  // L 01, M 00, Q 11, H 10
    // Two level bits over three mask bits, then the 10-bit remainder below them, all XORed with
    // 0x5412; e.g. level index 1 with mask 0 gives data 0, remainder 0 and word 0x5412.
    const int data = (kLevelBits[level & 3] << 3) | (mask & 7);
    return ((data << 10) | BchRemainder(data << 10, 0x537, 10)) ^ 0x5412;
}

int CQrEncoder::VersionWord(int version) {
    // Six version bits above their 12-bit remainder, 18 bits in all, with no XOR pattern.
    return (version << 12) | BchRemainder(version << 12, 0x1F25, 12);
}

void CQrEncoder::SetFunction(int x, int y, bool dark) {
    // Overwrites the whole module, dropping any data or masked bit it held.
    m_matrix[x][y] = static_cast<unsigned char>(kFunction | (dark ? kFunctionDark : 0));
}

void CQrEncoder::PlaceFinder(int x, int y) {
    for (int dy = 0; dy < 7; ++dy) {
        for (int dx = 0; dx < 7; ++dx) {
            SetFunction(x + dx, y + dy, (kQrFinder[dy] >> dx) & 1);
        }
    }
}

void CQrEncoder::PlaceAlignment(int x, int y) {
    for (int dy = 0; dy < 5; ++dy) {
        for (int dx = 0; dx < 5; ++dx) {
            // (x, y) is the centre here, while PlaceFinder takes the top-left corner.
            SetFunction(x - 2 + dx, y - 2 + dy, (kQrAlignment[dy] >> dx) & 1);
        }
    }
}

void CQrEncoder::PlaceFunctionPatterns() {
    const int n = m_nModules;
    PlaceFinder(0, 0);
    PlaceFinder(n - 7, 0);
    PlaceFinder(0, n - 7);

    // Separators.
    for (int i = 0; i < 8; ++i) {
        SetFunction(7, i, false);
        SetFunction(i, 7, false);
        SetFunction(n - 8, i, false);
        SetFunction(n - 1 - i, 7, false);
        SetFunction(i, n - 8, false);
        SetFunction(7, n - 1 - i, false);
    }
    // Format information, written later per mask.
    for (int i = 0; i <= 8; ++i) {
        // Reserved light so that IsFunction keeps data out of them; PlaceFormatInfo overwrites
        // them for each mask.
        SetFunction(8, i, false);
        SetFunction(i, 8, false);
    }
    for (int i = 0; i < 8; ++i) {
        SetFunction(n - 8 + i, 8, false);
        SetFunction(8, n - 8 + i, false);
    }
    // Version information.
    if (m_nVersion >= 7) {
        const int word = VersionWord(m_nVersion);
        for (int k = 0; k < 18; ++k) {
            const bool dark = (word >> k) & 1;
            // A 6 x 3 block near the bottom-left finder and its transpose near the top-right one.
            SetFunction(k / 3, n - 11 + k % 3, dark);
            SetFunction(n - 11 + k % 3, k / 3, dark);
        }
    }
    // Alignment patterns, except where a finder already sits.
    const int* row = kQrVersionTable[m_nVersion];
    const int count = row[kQrColAlignCount];
    for (int i = 0; i < count; ++i) {
        const int a = row[kQrColAlign + i];
        // Skips centres already on function modules, which relies on the finders being placed
        // first.
        if (!IsFunction(a, 6)) {
            PlaceAlignment(a, 6);
        }
        if (!IsFunction(6, a)) {
            PlaceAlignment(6, a);
        }
    }
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            const int a = row[kQrColAlign + i];
            const int b = row[kQrColAlign + j];
            if (!IsFunction(a, b)) {
                PlaceAlignment(a, b);
            }
        }
    }
    // Timing patterns.
    for (int i = 8; i <= n - 9; ++i) {
        SetFunction(i, 6, i % 2 == 0);
        SetFunction(6, i, i % 2 == 0);
    }
}

void CQrEncoder::BuildMatrix() {
    const int n = m_nModules;
    const int bits = m_nTotalCodewords * 8;
    // The first step lands on (n - 1, n - 1): x goes to n + 1 and y to n, and the turn brings both
    // back to n - 1 with dy = -1.
    int x = n;
    int y = n - 1;
    int dx = 1;
    int dy = 1;
    for (int i = 0; i < bits; ++i) {
        // Next free module of the two-column zig-zag, right to left, skipping column 6.
        do {
            // Steps alternate one column left, then back right and one row on: (n - 1, n - 1), (n
            // - 2, n - 1), (n - 1, n - 2).
            x += dx;
            dx = -dx;
            if (dx == -1) {
                y += dy;
                if (y < 0 || y == n) {
                    y = y < 0 ? 0 : n - 1;
                    dy = -dy;
                    x -= 2;
                    // x is the right column of the next pair; the timing column 6 is skipped,
                    // making that pair columns 5 and 4.
                    if (x == 6) {
                        x = 5;
                    }
                }
            }
            if (x < 0) {
                return;  // more codewords than modules: cannot happen with the version table
            }
        } while (IsFunction(x, y));
        // Most significant bit first; kData is only ever set here, never cleared.
        if ((m_codewords[i / 8] >> (7 - i % 8)) & 1) {
            m_matrix[x][y] |= kData;
        }
    }
}

void CQrEncoder::ApplyMask(int mask) {
    const int n = m_nModules;
    for (int x = 0; x < n; ++x) {
        const unsigned char* condition = kQrMasks.cells[mask][x % kQrMaskPeriod];
        for (int y = 0, cy = 0; y < n; ++y) {
            unsigned char& module = m_matrix[x][y];
            if (!(module & kFunction)) {
                // kMasked is cleared before the XOR of kData and the condition goes in, so a later
                // call with another mask replaces this one instead of stacking on it.
                const unsigned char dark = ((module & kData) ? 1 : 0) ^ condition[cy];
                module = static_cast<unsigned char>((module & ~kMasked) | dark);
            }
            cy = cy + 1 == kQrMaskPeriod ? 0 : cy + 1;
        }
    }
}

void CQrEncoder::PlaceFormatInfo(int mask) {
    const int n = m_nModules;
    const int word = FormatWord(m_nLevel, mask);
    for (int k = 0; k < 15; ++k) {
        const bool dark = (word >> k) & 1;
        // First copy, around the top-left finder.
        if (k <= 5) {
            // Bits 0-5 go down column 8, bit 6 steps past the timing row to row 7, bits 7 and 8
            // sit at (8, 8) and (7, 8), and bits 9-14 run along row 8 from x = 5 to 0, past column
            // 6.
            SetFunction(8, k, dark);
        } else if (k == 6) {
            SetFunction(8, 7, dark);
        } else if (k == 7) {
            SetFunction(8, 8, dark);
        } else if (k == 8) {
            SetFunction(7, 8, dark);
        } else {
            SetFunction(14 - k, 8, dark);
        }
        // Second copy, split between the other two finders.
        if (k <= 7) {
            // Bits 0-7 run along row 8 from x = n - 1 to n - 8, and bits 8-14 down column 8 from y
            // = n - 7 to n - 1.
            SetFunction(n - 1 - k, 8, dark);
        } else {
            SetFunction(8, n - 15 + k, dark);
        }
    }
    // The one reserved column-8 module the second copy skips, always dark.
    SetFunction(8, n - 8, true);
}
