// A PNG image whose pixels are decoded on first use: its size comes from the PNG header, so
// skins and layouts can measure it at load time while only the images that are drawn cost a
// decode. The decode happens once, on the first thread that asks for the pixels: a window's
// images may be decoded on a helper while the window is set up (image_prep.h); everything else
// uses them on the UI thread, as every bitmap of the kit.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "kit/render.h"
#include "kit/simg_decoder.h"

namespace SOUI {

class SLazyPngBitmap : public TObjRefImpl<IBitmap> {
public:
    // Null when the bytes do not start with a PNG signature and header; the bytes are taken
    // only when a bitmap is returned.
    static SAutoRefPtr<IBitmap> Create(std::string&& bytes, const IImgDecoderFactory* decoder,
                                       const SStringW& key);
    // The same over bytes built into the program, which are read where they are.
    static SAutoRefPtr<IBitmap> CreateBuiltIn(std::string_view bytes,
                                              const IImgDecoderFactory* decoder,
                                              const SStringW& key);

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    uint32_t* LockPixelBits() override { return Decoded().LockPixelBits(); }
    const uint32_t* GetPixelBits() const override { return Decoded().GetPixelBits(); }
    SStringW GetSourceKey() const override { return m_key; }
    bool IsDecoded() const { return m_decoded.load(std::memory_order_acquire); }

private:
    SLazyPngBitmap(std::string owned, std::string_view builtIn, const IImgDecoderFactory* decoder,
                   const SStringW& key, int width, int height);
    // The width and height from a PNG's header; false when the bytes are no PNG of a
    // reasonable size.
    static bool PngSize(std::string_view bytes, int* width, int* height);
    // The pixels; an image that does not decode, or decodes to another size, is transparent.
    SBitmap& Decoded() const;

    mutable std::string m_owned;       // the bytes, when they are not built in
    mutable std::string_view m_bytes;  // m_owned's or the built-in ones; dropped once decoded
    const IImgDecoderFactory* m_decoder;
    SStringW m_key;
    int m_width;
    int m_height;
    mutable SAutoRefPtr<SBitmap> m_pixels;
    mutable std::once_flag m_decodeOnce;
    mutable std::atomic<bool> m_decoded{false};
};

}  // namespace SOUI
