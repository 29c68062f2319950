// Penalty scores of a symbol under each data mask, without applying the masks.
//
// Every column and row is kept as bits: the modules whose colour is fixed (function modules,
// and the data bits as placed) and the modules a mask may invert (data modules). A mask is then
// a few word operations per line, and the penalty rules are counted on whole lines at once.
#pragma once

#include <cstdint>

#include "ui/member/qr/qr_encoder.h"
#include "ui/member/qr/qr_mask.h"

class CQrMaskScorer {
public:
    // Takes the symbol's modules before masking (function modules placed, data bits set).
    explicit CQrMaskScorer(const CQrEncoder& encoder);

    // Penalty of the symbol under the mask, with the format information as the encoder holds
    // it now (place the mask's before asking).
    int Score(const CQrEncoder& encoder, int mask);

    // Penalty of the symbol as it is: a module is dark when it is a dark function module or a
    // dark masked data module.
    static int ScoreAsIs(const CQrEncoder& encoder);

    struct Line {
        uint64_t w[kQrLineWords];
    };
    // Columns (over y) and rows (over x) of n modules, module i at bit i + kQrLinePad.
    struct Lines {
        int n = 0;
        Line columns[CQrEncoder::kMaxModules];
        Line rows[CQrEncoder::kMaxModules];

        void Clear(int modules);          // n = modules, every module light
        void Set(int x, int y, bool on);  // module (x, y) in its column and its row
    };

    // The penalty of the dark modules of every column and row.
    static int ScoreLines(const Lines& dark);

private:
    Lines m_fixed;     // dark before masking
    Lines m_maskable;  // data modules
    Lines m_dark;      // work lines of one mask
};
