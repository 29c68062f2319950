// A PNG image whose pixels are decoded on first use: its size comes from the PNG header, so
// skins and layouts can measure it at load time while only the images that are drawn cost a
// decode. The decode happens on a thread that asks for the pixels: a window's images may be
// decoded on a helper while the window is set up (image_prep.h); everything else uses them on
// the UI thread, as every bitmap of the kit. No thread waits for another's decode: two that ask
// at once both decode, and both get the pixels of the first that ends. The UI thread may give
// the pixels back when no shown window draws the image (ReleasePixels): the next use decodes it
// again, and a decode that began before is not kept.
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
    // The pixels stay valid until ReleasePixels, which only the UI thread calls, between
    // paintings.
    uint32_t* LockPixelBits() override;
    const uint32_t* GetPixelBits() const override;
    SStringW GetSourceKey() const override { return m_key; }
    bool IsDecoded() const { return m_decoded.load(std::memory_order_acquire); }
    // Decodes the pixels on a helper when they are not; they are kept unless the UI thread gave
    // them back while the decode ran.
    void Prepare() const;
    // Frees the decoded pixels (a decode on the helper in progress is waited for).
    void ReleasePixels();

private:
    SLazyPngBitmap(std::string owned, std::string_view builtIn, const IImgDecoderFactory* decoder,
                   const SStringW& key, int width, int height);
    // The width and height from a PNG's header; false when the bytes are no PNG of a
    // reasonable size.
    static bool PngSize(std::string_view bytes, int* width, int* height);
    // The pixels, decoded when they are not (UI thread).
    SBitmap& Decoded() const;
    // A decode of the bytes; an image that does not decode, or decodes to another size, is
    // transparent.
    SAutoRefPtr<SBitmap> Decode() const;

    const std::string m_owned;       // the bytes, when they are not built in
    const std::string_view m_bytes;  // m_owned's or the built-in ones
    const IImgDecoderFactory* m_decoder;
    SStringW m_key;
    int m_width;
    int m_height;
    mutable std::mutex m_lock;  // guards the two below
    mutable SAutoRefPtr<SBitmap> m_pixels;
    mutable uint64_t m_released = 0;  // times the pixels were given back
    mutable std::atomic<bool> m_decoded{false};
};

}  // namespace SOUI
