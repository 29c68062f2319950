// Penalty score of the symbol as masked, used to choose the data mask.
#include "ui/member/qr/qr_encoder.h"
#include "ui/member/qr/qr_mask_scorer.h"

int CQrEncoder::Penalty() const {
    return CQrMaskScorer::ScoreAsIs(*this);
}
