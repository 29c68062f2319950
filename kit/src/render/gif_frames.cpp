/*
 * Lists a GIF's frames with their delays without decoding pixels. The screen size comes from
 * DecodeGifFirstFrameSize; then the blocks after the header and global colour table are walked,
 * each graphic control extension setting the delay of the next image. Each image adds a new blank
 * bitmap of the screen size. The base factory method gives at most one frame with delay 0.
 */
#include <cstddef>

#include "kit/simg_decoder.h"

namespace SOUI {

namespace {

// Skips data sub-blocks from pos; false when the data ends first.
bool SkipSubBlocks(const std::string& b, size_t* pos) {
    // Each sub-block is a length byte followed by that many bytes; a zero length ends the chain.
    while (*pos < b.size()) {
        const auto len = static_cast<unsigned char>(b[*pos]);
        *pos += 1;
        if (len == 0)
            return true;
        *pos += len;
    }
    return false;
}

size_t ColorTableSize(unsigned char packed) {
    // The top bit flags a colour table of 2^(N+1) RGB entries: packed 0x87 gives 3 * 256 = 768
    // bytes, and a clear top bit gives 0.
    return (packed & 0x80) ? 3u * (1u << ((packed & 7) + 1)) : 0;
}

}  // namespace

std::vector<SImgFrame> IImgDecoderFactory::DecodeFrames(const std::string& bytes) const {
    std::vector<SImgFrame> frames;
    if (SAutoRefPtr<SBitmap> bmp = Decode(bytes))
        frames.push_back(SImgFrame{bmp, 0});
    return frames;
}

std::vector<SImgFrame> DecodeGifFrameTimes(const std::string& b) {
    std::vector<SImgFrame> frames;
    const SAutoRefPtr<SBitmap> first = DecodeGifFirstFrameSize(b);
    if (!first || b.size() < 13)
        return frames;
    const int w = first->Width();
    const int h = first->Height();
    // The 6-byte signature plus the 7-byte screen descriptor make 13; byte 10 is the descriptor's
    // packed field.
    size_t pos = 13 + ColorTableSize(static_cast<unsigned char>(b[10]));
    int delay = 0;
    while (pos < b.size()) {
        const auto tag = static_cast<unsigned char>(b[pos++]);
        if (tag == 0x3B)
            break;
        if (tag == 0x21) {  // extension
            if (pos >= b.size())
                break;
            const auto label = static_cast<unsigned char>(b[pos++]);
            // The delay is in hundredths of a second, little-endian at offsets 2 and 3 of the
            // 4-byte block: bytes 0x0A 0x00 give 10 * 10 = 100 ms.
            if (label == 0xF9 && pos + 5 < b.size() && b[pos] == 4)
                delay = (static_cast<unsigned char>(b[pos + 2]) |
                         (static_cast<unsigned char>(b[pos + 3]) << 8)) *
                        10;
            if (!SkipSubBlocks(b, &pos))
                break;
        } else if (tag == 0x2C) {  // image
            if (pos + 9 > b.size())
                break;
            // Skips left, top, width and height to reach the descriptor's packed byte.
            pos += 8;
            pos += 1 + ColorTableSize(static_cast<unsigned char>(b[pos]));
            pos += 1;  // LZW code size
            if (pos > b.size() || !SkipSubBlocks(b, &pos))
                break;
            frames.push_back(SImgFrame{SBitmap::Create(w, h), delay});
            delay = 0;
        } else {
            break;  // not a GIF block: what was read is kept
        }
    }
    // A GIF with no readable image still yields one frame: the first bitmap with delay 0.
    if (frames.empty())
        frames.push_back(SImgFrame{first, 0});
    return frames;
}

}  // namespace SOUI
