// QR Code (model 2) encoder: turns a byte string into the module matrix of a symbol.
// Everything lives in fixed arrays sized for version 40, so the object can sit on the stack.
#pragma once

class CQrEncoder {
public:
    enum {
        kMaxModules = 177,         // version 40
        kMaxDataCodewords = 2956,  // version 40-L
        kMaxCodewords = 3706,      // version 40
        kMaxBlock = 153,           // largest error-correction block
        kMaxBits = kMaxDataCodewords * 8,
    };
    enum { kLevelL = 0, kLevelM = 1, kLevelQ = 2, kLevelH = 3 };
    enum { kModeNumeric = 0, kModeAlnum = 1, kModeByte = 2, kModeKanji = 3 };
    // Bits of a matrix byte while the symbol is being built.
    enum { kFunction = 0x20, kFunctionDark = 0x10, kData = 0x02, kMasked = 0x01 };

    CQrEncoder();

    // Level H, smallest version, mask by penalty. Returns 1 with m_matrix and m_nModules
    // filled in, 0 for empty text or text that does not fit version 40-H. A length below 1
    // means: up to the terminating zero byte.
    int Encode(const char* bytes, int length);
    // The same with a chosen level (kLevelL..kLevelH) and mask (-1 = by penalty, else 0..7);
    // 0 also for a level or mask out of range.
    int EncodeWith(int level, int mask, const char* bytes, int length);

    // Steps of the encoding, in the order Encode runs them.
    bool EncodeSegments(const unsigned char* bytes, int length, int group);
    int GetBitLength(int mode, int length, int group) const;
    int PutBits(int position, unsigned value, int width);
    void ComputeEcc(const unsigned char* block, int dataCount, int ecCount);
    void PlaceFunctionPatterns();
    void PlaceFinder(int x, int y);
    void PlaceAlignment(int x, int y);
    void BuildMatrix();
    void ApplyMask(int mask);
    void PlaceFormatInfo(int mask);
    int Penalty() const;

    // The 15-bit format word of a level and mask, and the 18-bit version word.
    static int FormatWord(int level, int mask);
    static int VersionWord(int version);

    int m_nLevel = kLevelH;
    int m_nVersion = 1;
    int m_nMask = -1;
    int m_nModules = 21;
    unsigned char m_matrix[kMaxModules][kMaxModules];  // [x][y]; 1 dark, 0 light when done
    int m_nDataBits = 0;                               // -1 after an overflow
    unsigned char m_dataCodewords[kMaxDataCodewords];
    int m_nSegments = 0;
    unsigned char m_segModes[kMaxDataCodewords];
    int m_segLengths[kMaxDataCodewords];  // in input bytes; a Kanji character counts 2
    int m_nTotalCodewords = 0;
    unsigned char m_codewords[kMaxCodewords];  // interleaved: data, then error correction
    unsigned char m_eccBlock[kMaxBlock];
    // Kanji mode reads byte pairs as Shift-JIS characters. Off by default: text handed over
    // as UTF-8 must go in 8-bit mode, or readers show other characters.
    bool m_bKanjiMode = false;

private:
    int ClassAt(const unsigned char* bytes, int length, int i) const;
    int SegmentCost(int p, int group) const;
    void RemoveSegment(int p);
    void MergeNumericAlnum(int group);
    void MergeIntoBytes(int group);
    int WriteSegment(int position, const unsigned char* data, int mode, int length, int group);
    int ChooseVersion(int group) const;
    void AddTerminatorAndPad();
    void BuildCodewords();
    void SetFunction(int x, int y, bool dark);
    bool IsFunction(int x, int y) const { return (m_matrix[x][y] & kFunction) != 0; }
};
