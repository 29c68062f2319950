/*
 * Reads format and version words back out of an encoder's matrix, which is indexed [column][row],
 * counting a module as dark when it carries either the function-dark flag or the masked flag.
 * ReadMask takes the copy 0 format word and looks for it among the eight words for the encoder's
 * level.
 */
#include "symbol_reader.h"

#include "ui/member/qr/qr_encoder.h"

namespace qrtest {

namespace {

bool Dark(const CQrEncoder& e, int x, int y) {
    return (e.m_matrix[x][y] & (CQrEncoder::kFunctionDark | CQrEncoder::kMasked)) != 0;
}

}  // namespace

int ReadFormatWord(const CQrEncoder& e, int copy) {
    const int n = e.m_nModules;
    int word = 0;
    for (int k = 0; k < 15; ++k) {
        int x = 0;
        int y = 0;
        if (copy == 0) {
            // Bits 0-7 run down column 8 (skipping the timing row), 8-14 leftwards along row 8.
            static const int kY[8] = {0, 1, 2, 3, 4, 5, 7, 8};
            static const int kX[7] = {7, 5, 4, 3, 2, 1, 0};
            x = k < 8 ? 8 : kX[k - 8];
            y = k < 8 ? kY[k] : 8;
        } else {
            // Copy 1 runs bits 0-7 leftwards along row 8 from the right edge, then bits 8-14 down
            // column 8 from row n - 7 to the bottom row.
            x = k < 8 ? n - 1 - k : 8;
            y = k < 8 ? 8 : n - 15 + k;
        }
        word |= (Dark(e, x, y) ? 1 : 0) << k;
    }
    return word;
}

int ReadVersionWord(const CQrEncoder& e, int copy) {
    const int n = e.m_nModules;
    int word = 0;
    for (int k = 0; k < 18; ++k) {
        // Bit k sits at offset k / 3 across (0 to 5) and k % 3 along (n - 11 to n - 9); copy 0 and
        // copy 1 differ only in which of the two is the column.
        const int across = k / 3;
        const int along = n - 11 + k % 3;
        const bool dark = copy == 0 ? Dark(e, across, along) : Dark(e, along, across);
        word |= (dark ? 1 : 0) << k;
    }
    return word;
}

int ReadMask(const CQrEncoder& e) {
    const int word = ReadFormatWord(e, 0);
    for (int mask = 0; mask < 8; ++mask) {
        if (CQrEncoder::FormatWord(e.m_nLevel, mask) == word) {
            return mask;
        }
    }
    return -1;
}

}  // namespace qrtest
