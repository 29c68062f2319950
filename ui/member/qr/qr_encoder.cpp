/*
 * Encodes the input in three steps. First, EncodeWith segments it for each version group in turn
 * (1–9, 10–26, 27–40) until one succeeds, and takes the smallest version in that group whose data
 * capacity fits. Next, it adds the terminator and padding, splits the data into blocks with
 * Reed–Solomon codewords, and interleaves them. Last, it lays out the function patterns and data,
 * picks a mask, writes the format information, and reduces each matrix byte from its build flags
 * to 1 or 0.
 */
#include "ui/member/qr/qr_encoder.h"

#include <cstring>

#include "ui/member/qr/qr_mask_scorer.h"
#include "ui/member/qr/qr_tables.h"

namespace {

// Versions in the same group share their character-count field widths, so segmenting once per
// group is enough.
const int kGroupFirstVersion[3] = {1, 10, 27};
const int kGroupLastVersion[3] = {9, 26, 40};

}  // namespace

CQrEncoder::CQrEncoder() {
    std::memset(m_matrix, 0, sizeof(m_matrix));
    std::memset(m_dataCodewords, 0, sizeof(m_dataCodewords));
    std::memset(m_segModes, 0, sizeof(m_segModes));
    std::memset(m_segLengths, 0, sizeof(m_segLengths));
    std::memset(m_codewords, 0, sizeof(m_codewords));
    std::memset(m_eccBlock, 0, sizeof(m_eccBlock));
}

int CQrEncoder::Encode(const char* bytes, int length) {
    return EncodeWith(kLevelH, -1, bytes, length);
}

int CQrEncoder::EncodeWith(int level, int mask, const char* bytes, int length) {
    if (bytes == nullptr || level < kLevelL || level > kLevelH || mask < -1 || mask > 7) {
        return 0;
    }
    // A length below 1 makes the input run up to its terminating zero byte.
    if (length < 1) {
        length = static_cast<int>(std::strlen(bytes));
    }
    if (length == 0) {
        return 0;
    }
    m_nLevel = level;
    m_nMask = mask;

    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes);
    int version = 0;
    // A group is tried only when the previous one produced no version, either because segmenting
    // failed or because the data exceeded that group's last version.
    for (int group = 0; group < 3 && version == 0; ++group) {
        if (EncodeSegments(data, length, group)) {
            version = ChooseVersion(group);
        }
    }
    if (version == 0) {
        return 0;
    }
    m_nVersion = version;
    // For example, version 1 gives 21 modules and version 40 gives 177.
    m_nModules = 4 * version + 17;
    AddTerminatorAndPad();
    BuildCodewords();

    std::memset(m_matrix, 0, sizeof(m_matrix));
    PlaceFunctionPatterns();
    BuildMatrix();

    int chosen = mask;
    if (chosen < 0) {
        // Each mask scored as if applied, on bits of the unmasked symbol.
        CQrMaskScorer scorer(*this);
        int best = 0;
        for (int m = 0; m < 8; ++m) {
            // The format information is placed for each candidate mask before scoring, so the
            // format modules count toward that mask's penalty.
            PlaceFormatInfo(m);
            const int penalty = scorer.Score(*this, m);
            // Penalties are compared with a strict <, so a tie keeps the lower mask number.
            if (m == 0 || penalty < best) {
                best = penalty;
                chosen = m;
            }
        }
    }
    ApplyMask(chosen);
    PlaceFormatInfo(chosen);

    for (int x = 0; x < m_nModules; ++x) {
        for (int y = 0; y < m_nModules; ++y) {
            // A module ends up dark when it is a dark function module or a data module whose
            // masked bit is set; all other flags are dropped.
            m_matrix[x][y] = (m_matrix[x][y] & (kFunctionDark | kMasked)) ? 1 : 0;
        }
    }
    return 1;
}

int CQrEncoder::ChooseVersion(int group) const {
    // Bits are rounded up to whole bytes, so 100 data bits need 13 codewords.
    const int needed = (m_nDataBits + 7) / 8;
    for (int v = kGroupFirstVersion[group]; v <= kGroupLastVersion[group]; ++v) {
        if (kQrVersionTable[v][kQrColDataCodewords + m_nLevel] >= needed) {
            return v;
        }
    }
    return 0;
}

void CQrEncoder::AddTerminatorAndPad() {
    const int capacity = kQrVersionTable[m_nVersion][kQrColDataCodewords + m_nLevel];
    const int room = 8 * capacity - m_nDataBits;
    // Up to four zero bits form the terminator, fewer when less room is left.
    const int terminator = room < 4 ? room : 4;
    const int end = PutBits(m_nDataBits, 0, terminator);
    // Pad bytes start after the terminator: it may spill into a byte of its own.
    unsigned char pad = 236;
    // Padding starts at the first byte after the terminator and alternates 236 and 17. With end =
    // 100, pad bytes start at byte 13.
    for (int i = (end + 7) / 8; i < capacity; ++i) {
        m_dataCodewords[i] = pad;
        pad = pad == 236 ? 17 : 236;
    }
}

void CQrEncoder::BuildCodewords() {
    const int* row = kQrVersionTable[m_nVersion];
    // Each level has three columns per block type: the count, the total codewords and the data
    // codewords. The error-correction count is taken from the first type and used for every block.
    const int firstCount = row[kQrColFirstBlocks + 3 * m_nLevel];
    const int firstTotal = row[kQrColFirstBlocks + 3 * m_nLevel + 1];
    const int firstData = row[kQrColFirstBlocks + 3 * m_nLevel + 2];
    const int secondCount = row[kQrColSecondBlocks + 3 * m_nLevel];
    const int blocks = firstCount + secondCount;
    const int ecCount = firstTotal - firstData;
    const int dataTotal = row[kQrColDataCodewords + m_nLevel];
    m_nTotalCodewords = row[kQrColTotalCodewords];

    // Block b holds firstData codewords, one more for second-type blocks. Its j-th data
    // codeword goes to j * blocks + b, the extra one of a second-type block after all the
    // others, and its j-th error-correction codeword to dataTotal + j * blocks + b.
    int offset = 0;
    for (int b = 0; b < blocks; ++b) {
        const bool second = b >= firstCount;
        const int count = firstData + (second ? 1 : 0);
        const unsigned char* block = m_dataCodewords + offset;
        for (int j = 0; j < firstData; ++j) {
            m_codewords[j * blocks + b] = block[j];
        }
        if (second) {
            // Example: with 2 + 2 blocks and 15 data codewords per first-type block, blocks = 4,
            // and block 2's extra codeword goes to 15 * 4 + 0 = 60.
            m_codewords[firstData * blocks + (b - firstCount)] = block[firstData];
        }
        // The second-type block's count includes its extra data codeword.
        ComputeEcc(block, count, ecCount);
        for (int j = 0; j < ecCount; ++j) {
            m_codewords[dataTotal + j * blocks + b] = m_eccBlock[j];
        }
        offset += count;
    }
}
