// Segmentation of the input by character class, the two merge passes and the bit stream.
#include <cstring>

#include "ui/member/qr/qr_encoder.h"
#include "ui/member/qr/qr_tables.h"

namespace {

// Four-bit mode indicators, indexed by mode in the same order as kQrCountWidths.
const int kModeIndicator[4] = {1, 2, 4, 8};

// Value of an alphanumeric character, -1 for any other byte.
int AlnumValue(unsigned char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    // Symbols take 36 to 44 in table order, so ':' is 44; lowercase letters get -1 and fall to
    // byte mode.
    static const char kSymbols[] = " $%*+-./:";
    for (int i = 0; kSymbols[i] != '\0'; ++i) {
        if (c == static_cast<unsigned char>(kSymbols[i])) {
            return 36 + i;
        }
    }
    return -1;
}

bool IsKanjiPair(unsigned char b0, unsigned char b1) {
    const bool lead = (b0 >= 0x81 && b0 <= 0x9F) || (b0 >= 0xE0 && b0 <= 0xEB);
    // Accepts any trail byte from 0x40 up, except above 0xFC after lead 0x9F and above 0xBF after
    // lead 0xEB, so every accepted pair lies in 0x8140-0x9FFC or 0xE040-0xEBBF, the two ranges
    // WriteSegment subtracts from.
    if (!lead || b1 < 0x40) {
        return false;
    }
    return !(b0 == 0x9F && b1 > 0xFC) && !(b0 == 0xEB && b1 > 0xBF);
}

}  // namespace

int CQrEncoder::ClassAt(const unsigned char* bytes, int length, int i) const {
    // Kanji needs the option set and a second byte; digits are tested before alnum because every
    // digit is alnum too.
    if (m_bKanjiMode && i + 1 < length && IsKanjiPair(bytes[i], bytes[i + 1])) {
        return kModeKanji;
    }
    if (bytes[i] >= '0' && bytes[i] <= '9') {
        return kModeNumeric;
    }
    return AlnumValue(bytes[i]) >= 0 ? kModeAlnum : kModeByte;
}

int CQrEncoder::GetBitLength(int mode, int length, int group) const {
    const int header = 4 + kQrCountWidths[mode][group];
    switch (mode) {
        case kModeNumeric: {
            static const int kRest[3] = {0, 4, 7};
            // Ten bits per three digits, then 4 or 7 for a tail of one or two: 8 digits take 20 +
            // 7 = 27 bits after the header.
            return header + 10 * (length / 3) + kRest[length % 3];
        }
        case kModeAlnum:
            // 11 bits per pair and 6 for an odd last character: 5 characters take 28 bits after
            // the header.
            return header + 11 * (length / 2) + 6 * (length % 2);
        case kModeByte:
            return header + 8 * length;
        default:
            // length counts bytes here, so each two-byte pair costs 13 bits.
            return header + 13 * (length / 2);
    }
}

int CQrEncoder::SegmentCost(int p, int group) const {
    return GetBitLength(m_segModes[p], m_segLengths[p], group);
}

void CQrEncoder::RemoveSegment(int p) {
    for (int i = p; i + 1 < m_nSegments; ++i) {
        m_segModes[i] = m_segModes[i + 1];
        m_segLengths[i] = m_segLengths[i + 1];
    }
    --m_nSegments;
}

// Joins adjacent numeric and alnum segments into one alnum segment where that costs fewer bits,
// unless handing one of them to a neighbouring byte segment costs no more. p advances only when a
// pair is left alone, so a merged segment is tested again against its new neighbour.
void CQrEncoder::MergeNumericAlnum(int group) {
    int p = 0;
    while (p < m_nSegments - 1) {
        const int a = m_segModes[p];
        const int b = m_segModes[p + 1];
        const bool pair =
            (a == kModeNumeric && b == kModeAlnum) || (a == kModeAlnum && b == kModeNumeric);
        if (!pair) {
            ++p;
            continue;
        }
        const int src = SegmentCost(p, group) + SegmentCost(p + 1, group);
        const int dst = GetBitLength(kModeAlnum, m_segLengths[p] + m_segLengths[p + 1], group);
        if (src <= dst) {
            ++p;
            continue;
        }
        // front means segment p joins the byte segment before it, behind means segment p + 1 joins
        // the one after; each keeps its cost only if no dearer than the alnum merge plus that byte
        // segment, and 0 marks it unavailable, with behind winning ties.
        int front = 0;
        if (p >= 1 && m_segModes[p - 1] == kModeByte) {
            const int f = GetBitLength(kModeByte, m_segLengths[p - 1] + m_segLengths[p], group) +
                          SegmentCost(p + 1, group);
            front = f <= dst + SegmentCost(p - 1, group) ? f : 0;
        }
        int behind = 0;
        if (p <= m_nSegments - 3 && m_segModes[p + 2] == kModeByte) {
            const int b8 =
                SegmentCost(p, group) +
                GetBitLength(kModeByte, m_segLengths[p + 1] + m_segLengths[p + 2], group);
            behind = b8 <= dst + SegmentCost(p + 2, group) ? b8 : 0;
        }
        if (behind != 0 && (front == 0 || behind <= front)) {
            m_segModes[p + 1] = kModeByte;
            m_segLengths[p + 1] += m_segLengths[p + 2];
            RemoveSegment(p + 2);
        } else if (front != 0) {
            m_segLengths[p - 1] += m_segLengths[p];
            RemoveSegment(p);
        } else {
            // The alnum merge also takes in an alnum segment right after the pair and then one
            // right before it.
            if (p <= m_nSegments - 3 && m_segModes[p + 2] == kModeAlnum) {
                m_segLengths[p + 1] += m_segLengths[p + 2];
                RemoveSegment(p + 2);
            }
            m_segModes[p] = kModeAlnum;
            m_segLengths[p] += m_segLengths[p + 1];
            RemoveSegment(p + 1);
            if (p >= 1 && m_segModes[p - 1] == kModeAlnum) {
                m_segLengths[p - 1] += m_segLengths[p];
                RemoveSegment(p);
            }
        }
    }
}

// Merges adjacent segments into one byte segment where it saves bits, counting one byte-mode
// header saved for each neighbouring byte segment the merge would absorb too. After a merge p
// steps back, so the merged segment is retested against the one before it.
void CQrEncoder::MergeIntoBytes(int group) {
    const int saved = 4 + kQrCountWidths[kModeByte][group];
    int p = 0;
    while (p < m_nSegments - 1) {
        const bool byteBefore = p >= 1 && m_segModes[p - 1] == kModeByte;
        const bool byteAfter = p + 2 < m_nSegments && m_segModes[p + 2] == kModeByte;
        const int src = SegmentCost(p, group) + SegmentCost(p + 1, group);
        int dst = GetBitLength(kModeByte, m_segLengths[p] + m_segLengths[p + 1], group);
        dst -= (byteBefore ? saved : 0) + (byteAfter ? saved : 0);
        if (dst >= src) {
            ++p;
            continue;
        }
        if (byteBefore) {
            m_segLengths[p - 1] += m_segLengths[p];
            RemoveSegment(p);
            // p now names the enlarged byte segment, and p + 1 is still the second segment of the
            // pair.
            --p;
        }
        if (p + 2 < m_nSegments && m_segModes[p + 2] == kModeByte) {
            m_segLengths[p + 1] += m_segLengths[p + 2];
            RemoveSegment(p + 2);
        }
        m_segModes[p] = kModeByte;
        m_segLengths[p] += m_segLengths[p + 1];
        RemoveSegment(p + 1);
        if (p > 0) {
            --p;
        }
    }
}

int CQrEncoder::PutBits(int position, unsigned value, int width) {
    // A -1 position fails again here, so one failure carries through every chained call in
    // WriteSegment.
    if (position < 0 || width < 0 || width > 32 || position + width > kMaxBits) {
        return -1;
    }
    for (int i = width - 1; i >= 0; --i, ++position) {
        // Bits fill each byte from its top bit and are set or cleared, so stale bits are
        // overwritten; the result is the position after the last bit.
        const unsigned char bit = static_cast<unsigned char>(0x80 >> (position % 8));
        if ((value >> i) & 1u) {
            m_dataCodewords[position / 8] |= bit;
        } else {
            m_dataCodewords[position / 8] &= static_cast<unsigned char>(~bit);
        }
    }
    return position;
}

int CQrEncoder::WriteSegment(int position, const unsigned char* data, int mode, int length,
                             int group) {
    const int width = kQrCountWidths[mode][group];
    const int count = mode == kModeKanji ? length / 2 : length;
    if (count >= (1 << width)) {
        return -1;  // the count field cannot hold it in this group
    }
    position = PutBits(position, static_cast<unsigned>(kModeIndicator[mode]), 4);
    position = PutBits(position, static_cast<unsigned>(count), width);
    int i = 0;
    switch (mode) {
        case kModeNumeric:
            for (; i + 3 <= length; i += 3) {
                // Digits in groups of three: '123' is 123 in 10 bits, and a tail '45' is 45 in 7
                // bits.
                const int v =
                    (data[i] - '0') * 100 + (data[i + 1] - '0') * 10 + (data[i + 2] - '0');
                position = PutBits(position, static_cast<unsigned>(v), 10);
            }
            if (length - i == 2) {
                position = PutBits(position, (data[i] - '0') * 10u + (data[i + 1] - '0'), 7);
            } else if (length - i == 1) {
                position = PutBits(position, data[i] - '0', 4);
            }
            break;
        case kModeAlnum:
            for (; i + 2 <= length; i += 2) {
                // Pairs as 45 * first + second: 'AB' is 45 * 10 + 11 = 461 in 11 bits.
                const int v = 45 * AlnumValue(data[i]) + AlnumValue(data[i + 1]);
                position = PutBits(position, static_cast<unsigned>(v), 11);
            }
            if (i < length) {
                position = PutBits(position, static_cast<unsigned>(AlnumValue(data[i])), 6);
            }
            break;
        case kModeByte:
            for (; i < length; ++i) {
                position = PutBits(position, data[i], 8);
            }
            break;
        default:
            for (; i + 2 <= length; i += 2) {
                unsigned w = data[i] * 256u + data[i + 1];
                // E.g. 0x935F minus 0x8140 is 0x121F, giving 0x12 * 0xC0 + 0x1F = 3487 in 13 bits.
                w -= (w >= 0x8140 && w <= 0x9FFC) ? 0x8140 : 0xC140;
                position = PutBits(position, (w >> 8) * 0xC0 + (w & 0xFF), 13);
            }
            break;
    }
    return position;
}

bool CQrEncoder::EncodeSegments(const unsigned char* bytes, int length, int group) {
    m_nSegments = 0;
    // Splits the input into runs of one class; a Kanji pair advances two bytes and adds 2 to the
    // segment length.
    for (int i = 0; i < length;) {
        const int mode = ClassAt(bytes, length, i);
        const int size = mode == kModeKanji ? 2 : 1;
        if (m_nSegments == 0 || m_segModes[m_nSegments - 1] != mode) {
            if (m_nSegments == kMaxDataCodewords) {
                m_nDataBits = -1;  // no room for more segments (no level-H symbol needs more)
                return false;
            }
            m_segModes[m_nSegments] = static_cast<unsigned char>(mode);
            m_segLengths[m_nSegments] = 0;
            ++m_nSegments;
        }
        m_segLengths[m_nSegments - 1] += size;
        i += size;
    }
    // The merges only turn segments into alnum or byte, and only numeric or alnum segments become
    // alnum, so every segment still holds characters its mode can encode.
    MergeNumericAlnum(group);
    MergeIntoBytes(group);

    std::memset(m_dataCodewords, 0, sizeof(m_dataCodewords));
    int position = 0;
    int offset = 0;
    for (int s = 0; s < m_nSegments && position >= 0; ++s) {
        position = WriteSegment(position, bytes + offset, m_segModes[s], m_segLengths[s], group);
        offset += m_segLengths[s];
    }
    m_nDataBits = position;
    return position >= 0;
}
