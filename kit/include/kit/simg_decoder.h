// Image decoding. The kit has one decoder (PNG, and the size of a GIF's first
// frame); the decoder factory is chosen by component name, compared exactly:
// "imgdecoder-wic", "imgdecoder-stb", "imgdecoder-png" and "imgdecoder-gdip" all
// give it, any other name (other letter case included) gives none.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/render.h"

namespace SOUI {

// One frame of an animation (a GIF): the whole picture and how long it shows.
struct SImgFrame {
    SAutoRefPtr<SBitmap> bitmap;
    int delayMs = 0;  // as the file gives it (0: none given)
};

class IImgDecoderFactory {
public:
    virtual ~IImgDecoderFactory() = default;
    virtual SStringW GetName() const = 0;
    // Null when the bytes are no image this decoder reads.
    virtual SAutoRefPtr<SBitmap> Decode(std::string_view bytes) const = 0;
    // Every frame of an animated image (one for a still image); empty when the
    // bytes are no image this decoder reads.
    virtual std::vector<SImgFrame> DecodeFrames(const std::string& bytes) const;
};

std::unique_ptr<IImgDecoderFactory> CreateImgDecoderFactory(const SStringW& name);

// The built-in decoders, also used when no factory was chosen.
SAutoRefPtr<SBitmap> DecodePng(std::string_view bytes);
SAutoRefPtr<SBitmap> DecodeGifFirstFrameSize(std::string_view bytes);
// A GIF's frames with their delays, each an empty (transparent) picture of the
// image's size: the headless kit counts and times frames without pixels.
std::vector<SImgFrame> DecodeGifFrameTimes(const std::string& bytes);

}  // namespace SOUI
