// Test helpers that read fields back out of a finished symbol, standard orientation.
#pragma once

class CQrEncoder;

namespace qrtest {

// The 15-bit format word from the copy around the top-left finder (copy 0) or the copy split
// between the other two finders (copy 1).
int ReadFormatWord(const CQrEncoder& encoder, int copy);

// The 18-bit version word from the block above the bottom-left finder (copy 0) or the block
// left of the top-right finder (copy 1).
int ReadVersionWord(const CQrEncoder& encoder, int copy);

// Mask number whose format word (at the encoder's level) the symbol carries, -1 if none.
int ReadMask(const CQrEncoder& encoder);

}  // namespace qrtest
