// GIF files for tests: an animation of 1 x 1 frames.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// Colours of the palette the frames index (0xRRGGBB).
constexpr unsigned kGifPalette[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

struct GifFrameSpec {
    int colorIndex;   // 0..3 into kGifPalette
    int delayCentis;  // the frame's delay in 1/100 s
};

// A GIF89a of width x height pixels (the logical screen), each frame a 1 x 1
// image at (0,0) of one palette colour, with a graphic control extension.
std::string MakeGif(const std::vector<GifFrameSpec>& frames, int width = 1, int height = 1);

}  // namespace test_support
