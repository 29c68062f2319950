// Images through SDL_image: decoding (PNG, GIF's first frame, and the other
// formats it reads) and PNG output of any bitmap, with or without a display.
#pragma once

#include <memory>
#include <string>

#include "kit/render.h"
#include "kit/simg_decoder.h"

namespace SOUI {

// The decoder named "imgdecoder-sdl".
class SSdlImgDecoder : public IImgDecoderFactory {
public:
    SStringW GetName() const override { return L"imgdecoder-sdl"; }
    SAutoRefPtr<SBitmap> Decode(std::string_view bytes) const override;
    // A GIF's frames as they show (each the whole picture), with their delays.
    std::vector<SImgFrame> DecodeFrames(const std::string& bytes) const override;
};

// Reads an image file; null when it is missing or unreadable.
SAutoRefPtr<SBitmap> LoadImageFile(const std::string& path);
// The bitmap as PNG bytes (RGBA, straight alpha).
bool EncodePng(const IBitmap& bmp, std::string* out);
// Writes the bitmap as a PNG file; false on failure.
bool SavePng(const IBitmap& bmp, const std::string& path);

}  // namespace SOUI
