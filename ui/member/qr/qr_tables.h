// Constant tables of ISO/IEC 18004 used by the encoder.
#pragma once

// One row per version (row 0 empty), 37 ints each; see the column indexes below.
extern const int kQrVersionTable[41][37];

enum QrVersionColumn {
    kQrColVersion = 0,
    kQrColTotalCodewords = 1,
    kQrColDataCodewords = 2,  // + level (L, M, Q, H)
    kQrColAlignCount = 6,
    kQrColAlign = 7,          // six coordinates, 6 itself not listed, unused ones 0
    kQrColFirstBlocks = 13,   // + 3 * level: {block count, total per block, data per block}
    kQrColSecondBlocks = 25,  // + 3 * level: the same, count 0 when absent
};

// Character-count field width by mode (numeric, alphanumeric, 8-bit, Kanji) and
// version group (1-9, 10-26, 27-40).
extern const int kQrCountWidths[4][3];

// Finder (7 x 7) and alignment (5 x 5) patterns, one row per byte, bit 0 = leftmost module.
extern const unsigned char kQrFinder[7];
extern const unsigned char kQrAlignment[5];
