// A small GIF89a writer for the program's animations: frames of straight-alpha ARGB pixels,
// each put on the matte colour of the ground it will be shown on, quantised to one palette of up to
// 255 colours plus a transparent index, LZW-coded, looping forever.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rescomp {

struct GifFrame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // straight alpha, rows top down
};

// All frames must have one size. delayCs is the delay of every frame in 1/100 s.
// Pixels whose alpha is below 32 become transparent. Throws std::runtime_error on bad input.
std::string EncodeGif(const std::vector<GifFrame>& frames, int delayCs,
                      uint32_t matteRgb = 0xFFFFFF);

}  // namespace rescomp
