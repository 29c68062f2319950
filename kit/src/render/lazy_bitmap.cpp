/*
 * Reads a PNG's width and height from its header when the bitmap is created, and decodes the
 * pixels only when they are first asked for. The bytes are either owned or read in place. Decoded
 * and Prepare both decode outside m_lock and then store their result only if no pixels are there
 * yet, so decodes running at the same time never block each other and the first to finish wins.
 * ReleasePixels drops the pixels and bumps m_released, which lets Prepare discard a decode that
 * began before the release.
 */
#include "render/lazy_bitmap.h"

#include <cstring>

namespace SOUI {

namespace {

// Reads the four bytes starting at at as a big-endian number; the caller must already have checked
// that at + 4 lies within bytes.
uint32_t Be32(std::string_view bytes, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace

bool SLazyPngBitmap::PngSize(std::string_view bytes, int* width, int* height) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    // Signature, then the IHDR chunk: length, "IHDR", width, height.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return false;
    // The width and height sit at offsets 16 and 20, so the 24-byte minimum checked above covers
    // both reads.
    const uint32_t w = Be32(bytes, 16);
    const uint32_t h = Be32(bytes, 20);
    // Each side is capped at 16384, which also keeps the casts to int below exact; zero sides are
    // refused.
    constexpr uint32_t kMaxSide = 1u << 14;
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

SAutoRefPtr<IBitmap> SLazyPngBitmap::Create(std::string&& bytes, const IImgDecoderFactory* decoder,
                                            const SStringW& key) {
    int width = 0;
    int height = 0;
    // On failure bytes is left untouched, because the only move happens in the constructor call
    // below.
    if (!PngSize(bytes, &width, &height))
        return SAutoRefPtr<IBitmap>();
    return SAutoRefPtr<IBitmap>(
        new SLazyPngBitmap(std::move(bytes), {}, decoder, key, width, height), false);
}

SAutoRefPtr<IBitmap> SLazyPngBitmap::CreateBuiltIn(std::string_view bytes,
                                                   const IImgDecoderFactory* decoder,
                                                   const SStringW& key) {
    int width = 0;
    int height = 0;
    if (!PngSize(bytes, &width, &height))
        return SAutoRefPtr<IBitmap>();
    // No copy is made, so the viewed bytes must stay valid for the bitmap's whole life.
    return SAutoRefPtr<IBitmap>(new SLazyPngBitmap({}, bytes, decoder, key, width, height), false);
}

SLazyPngBitmap::SLazyPngBitmap(std::string owned, std::string_view builtIn,
                               const IImgDecoderFactory* decoder, const SStringW& key, int width,
                               int height)
    : m_owned(std::move(owned)),
      m_bytes(builtIn.empty() ? std::string_view(m_owned) : builtIn),
      m_decoder(decoder),
      m_key(key),
      m_width(width),
      m_height(height) {}

SAutoRefPtr<SBitmap> SLazyPngBitmap::Decode() const {
    SAutoRefPtr<SBitmap> bmp = m_decoder ? m_decoder->Decode(m_bytes) : DecodePng(m_bytes);
    // A blank bitmap of the header's size replaces a failed or wrongly sized decode, so the Width
    // and Height reported before decoding stay true for the pixels.
    if (!bmp || bmp->Width() != m_width || bmp->Height() != m_height)
        bmp = SBitmap::Create(m_width, m_height);
    bmp->SetSourceKey(m_key);
    return bmp;
}

SBitmap& SLazyPngBitmap::Decoded() const {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_pixels)
            return *m_pixels;
    }
    // Outside the lock: a helper decoding the image meanwhile is not waited for.
    SAutoRefPtr<SBitmap> bmp = Decode();
    std::lock_guard<std::mutex> hold(m_lock);
    // If another thread stored pixels during this decode, those are kept and this result is
    // dropped. Unlike Prepare, m_released is not checked here, because this caller is about to use
    // the pixels.
    if (!m_pixels) {
        m_pixels = bmp;
        m_decoded.store(true, std::memory_order_release);
    }
    // The reference stays valid until ReleasePixels resets m_pixels.
    return *m_pixels;
}

void SLazyPngBitmap::Prepare() const {
    uint64_t released = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_pixels)
            return;
        // Snapshot of the release count. For example, 3 here and 4 after the decode means the
        // pixels were given back while the decode ran.
        released = m_released;
    }
    SAutoRefPtr<SBitmap> bmp = Decode();
    std::lock_guard<std::mutex> hold(m_lock);
    // In that case the result is discarded, so pixels the UI thread released are not brought back.
    if (m_pixels || released != m_released)
        return;
    m_pixels = bmp;
    m_decoded.store(true, std::memory_order_release);
}

uint32_t* SLazyPngBitmap::LockPixelBits() {
    // On first call this is where the decode happens.
    return Decoded().LockPixelBits();
}

const uint32_t* SLazyPngBitmap::GetPixelBits() const {
    return Decoded().GetPixelBits();
}

void SLazyPngBitmap::ReleasePixels() {
    std::lock_guard<std::mutex> hold(m_lock);
    // The counter, not the flag, lets Prepare notice a release even if pixels were stored and
    // released again while it decoded.
    ++m_released;
    m_decoded.store(false, std::memory_order_release);
    m_pixels.reset();
}

}  // namespace SOUI
