/*
 * Builds a GIF89a file in memory: a logical-screen header with a four-colour global palette taken
 * from kGifPalette, then for each frame a graphic control extension carrying its delay and a 1 x 1
 * image at the origin whose one pixel is LZW-coded by hand, then the trailer byte.
 */
#include "support/gif_bytes.h"

namespace test_support {

namespace {

// Writes v as two bytes, low byte first, the order GIF uses for every 16-bit field.
void Put16(std::string& out, int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

}  // namespace

std::string MakeGif(const std::vector<GifFrameSpec>& frames, int width, int height) {
    std::string gif = "GIF89a";
    Put16(gif, width);
    Put16(gif, height);
    gif.push_back(static_cast<char>(0x81));  // global palette of 4 colours
    gif.push_back(0);
    gif.push_back(0);
    for (unsigned c : kGifPalette) {
        gif.push_back(static_cast<char>(c >> 16));
        gif.push_back(static_cast<char>(c >> 8));
        gif.push_back(static_cast<char>(c));
    }
    for (const GifFrameSpec& f : frames) {
        gif += std::string("\x21\xF9\x04\x00", 4);
        Put16(gif, f.delayCentis);
        gif += std::string("\x00\x00", 2);
        gif.push_back(0x2C);
        Put16(gif, 0);
        Put16(gif, 0);
        Put16(gif, 1);
        Put16(gif, 1);
        gif.push_back(0);
        // LZW, 2-bit minimum: clear (4), the pixel, end (5), 3 bits each.
        gif.push_back(2);
        // The three 3-bit codes are packed low bit first: colorIndex 2 gives 4 | 16 | 320 = 340
        // (0x154), written as 0x54 then 0x01.
        const int bits = 4 | (f.colorIndex << 3) | (5 << 6);
        // A data sub-block of 2 bytes; the 0 pushed after it is the empty block that ends the
        // image data.
        gif.push_back(2);
        gif.push_back(static_cast<char>(bits & 0xFF));
        gif.push_back(static_cast<char>(bits >> 8));
        gif.push_back(0);
    }
    gif.push_back(0x3B);
    return gif;
}

}  // namespace test_support
