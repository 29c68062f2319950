// Image decoding. The kit has one decoder (PNG, and the size of a GIF's first
// frame); the decoder factory is chosen by component name, compared exactly:
// "imgdecoder-wic", "imgdecoder-stb", "imgdecoder-png" and "imgdecoder-gdip" all
// give it, any other name (other letter case included) gives none.
#pragma once

#include <memory>
#include <string>

#include "kit/render.h"

namespace SOUI {

class IImgDecoderFactory {
public:
    virtual ~IImgDecoderFactory() = default;
    virtual SStringW GetName() const = 0;
    // Null when the bytes are no image this decoder reads.
    virtual SAutoRefPtr<SBitmap> Decode(const std::string& bytes) const = 0;
};

std::unique_ptr<IImgDecoderFactory> CreateImgDecoderFactory(const SStringW& name);

// The built-in decoders, also used when no factory was chosen.
SAutoRefPtr<SBitmap> DecodePng(const std::string& bytes);
SAutoRefPtr<SBitmap> DecodeGifFirstFrameSize(const std::string& bytes);

}  // namespace SOUI
