// A PNG image whose pixels are decoded on first use: its size comes from the PNG header, so
// skins and layouts can measure it at load time while only the images that are drawn cost a
// decode. The decode happens once, on the first thread that asks for the pixels: a window's
// images may be decoded on a helper while the window is set up (image_prep.h); everything else
// uses them on the UI thread, as every bitmap of the kit.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "kit/render.h"
#include "kit/simg_decoder.h"

namespace SOUI {

class SLazyPngBitmap : public TObjRefImpl<IBitmap> {
public:
    // Null when the bytes do not start with a PNG signature and header.
    static SAutoRefPtr<IBitmap> Create(std::string bytes, const IImgDecoderFactory* decoder,
                                       const SStringW& key);

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    uint32_t* LockPixelBits() override { return Decoded().LockPixelBits(); }
    const uint32_t* GetPixelBits() const override { return Decoded().GetPixelBits(); }
    SStringW GetSourceKey() const override { return m_key; }
    bool IsDecoded() const { return m_decoded.load(std::memory_order_acquire); }

private:
    SLazyPngBitmap(std::string bytes, const IImgDecoderFactory* decoder, const SStringW& key,
                   int width, int height);
    // The pixels; an image that does not decode, or decodes to another size, is transparent.
    SBitmap& Decoded() const;

    mutable std::string m_bytes;  // dropped once decoded
    const IImgDecoderFactory* m_decoder;
    SStringW m_key;
    int m_width;
    int m_height;
    mutable SAutoRefPtr<SBitmap> m_pixels;
    mutable std::once_flag m_decodeOnce;
    mutable std::atomic<bool> m_decoded{false};
};

}  // namespace SOUI
