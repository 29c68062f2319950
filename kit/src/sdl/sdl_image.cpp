/*
 * Decodes image bytes or files through SDL_image into kit bitmaps, and encodes bitmaps as PNG to a
 * file or a string. Every loaded surface goes through FromSurface, which converts it to ARGB8888
 * and copies it into a new SBitmap. Encoding instead wraps the bitmap's own pixels in a surface.
 * Each entry point first fetches the calls from Image() and gives an empty or false result when
 * they are unavailable.
 */
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <type_traits>

#include "kit/sdl/ssdl_image.h"
#include "sdl/sdl_image_api.h"

namespace SOUI {

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Takes ownership of loaded and frees it on every path; a null surface gives an empty bitmap.
SAutoRefPtr<SBitmap> FromSurface(SDL_Surface* loaded) {
    if (!loaded)
        return SAutoRefPtr<SBitmap>();
    SurfacePtr owned(loaded);
    SurfacePtr argb(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb)
        return SAutoRefPtr<SBitmap>();
    SAutoRefPtr<SBitmap> bmp = SBitmap::Create(argb->w, argb->h);
    if (SDL_LockSurface(argb.get()) != 0)
        return SAutoRefPtr<SBitmap>();
    uint32_t* out = bmp->LockPixelBits();
    // Rows are copied one at a time because the surface's pitch may exceed width*4, while the
    // bitmap's rows are packed: width 3 copies 12 bytes per row whatever the pitch.
    for (int y = 0; y < argb->h; ++y)
        std::memcpy(
            out + static_cast<size_t>(y) * argb->w,
            static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch,
            static_cast<size_t>(argb->w) * 4);
    SDL_UnlockSurface(argb.get());
    return bmp;
}

// A surface over the bitmap's pixels (not a copy).
SurfacePtr WrapBitmap(const IBitmap& bmp) {
    // Pitch is width*4 and the surface does not own the pixels, so it must be freed before bmp
    // goes away.
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(bmp.GetPixelBits()), bmp.Width(), bmp.Height(), 32, bmp.Width() * 4,
        SDL_PIXELFORMAT_ARGB8888));
}

// SDL_RWops writing into a string.
Sint64 StringSize(SDL_RWops* ctx) {
    return static_cast<Sint64>(static_cast<std::string*>(ctx->hidden.unknown.data1)->size());
}
Sint64 StringSeek(SDL_RWops* ctx, Sint64 offset, int whence) {
    const auto size =
        static_cast<Sint64>(static_cast<std::string*>(ctx->hidden.unknown.data1)->size());
    // Only position queries are answered: offset 0 from the current point or the end gives the
    // size. That size equals the write position, since writes only append.
    if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END))
        return size;
    return SDL_SetError("seek not supported");
}
size_t StringRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}
size_t StringWrite(SDL_RWops* ctx, const void* ptr, size_t size, size_t num) {
    auto* out = static_cast<std::string*>(ctx->hidden.unknown.data1);
    out->append(static_cast<const char*>(ptr), size * num);
    // Reports every item as written, so no short write is ever signalled.
    return num;
}
int StringClose(SDL_RWops* ctx) {
    // Frees only the RWops; the string it wrote into stays with the caller.
    SDL_FreeRW(ctx);
    return 0;
}

}  // namespace

SAutoRefPtr<SBitmap> SSdlImgDecoder::Decode(std::string_view bytes) const {
    const raster::ImageApi* image = raster::Image();
    if (bytes.empty() || !image)
        return SAutoRefPtr<SBitmap>();
    // Passing freesrc 1 to load_rw makes SDL_image close rw itself.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw)
        return SAutoRefPtr<SBitmap>();
    return FromSurface(image->load_rw(rw, 1));
}

std::vector<SImgFrame> SSdlImgDecoder::DecodeFrames(const std::string& bytes) const {
    std::vector<SImgFrame> frames;
    const raster::ImageApi* image = raster::Image();
    if (bytes.empty() || !image)
        return frames;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    IMG_Animation* anim = rw ? image->load_animation_rw(rw, 1) : nullptr;
    // Bytes that are no animation go to the base factory's decoder.
    if (!anim)
        return IImgDecoderFactory::DecodeFrames(bytes);
    for (int i = 0; i < anim->count; ++i) {
        SAutoRefPtr<SBitmap> bmp =
            FromSurface(SDL_ConvertSurfaceFormat(anim->frames[i], SDL_PIXELFORMAT_ARGB8888, 0));
        // A frame that fails ends the loop, keeping the frames before it.
        if (!bmp)
            break;
        frames.push_back(SImgFrame{bmp, anim->delays ? anim->delays[i] : 0});
    }
    image->free_animation(anim);
    // Falls back to the base decoder only when not even the first frame converted.
    return frames.empty() ? IImgDecoderFactory::DecodeFrames(bytes) : frames;
}

SAutoRefPtr<SBitmap> LoadImageFile(const std::string& path) {
    const raster::ImageApi* image = raster::Image();
    return image ? FromSurface(image->load(path.c_str())) : SAutoRefPtr<SBitmap>();
}

bool EncodePng(const IBitmap& bmp, std::string* out) {
    const raster::ImageApi* image = raster::Image();
    if (!out || bmp.Width() <= 0 || bmp.Height() <= 0 || !image)
        return false;
    SurfacePtr surface = WrapBitmap(bmp);
    if (!surface)
        return false;
    // Cleared first, because StringWrite only appends.
    out->clear();
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw)
        return false;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = out;
    rw->size = StringSize;
    rw->seek = StringSeek;
    rw->read = StringRead;
    rw->write = StringWrite;
    rw->close = StringClose;
    // freesrc 1 closes rw through StringClose when saving ends.
    const int rc = image->save_png_rw(surface.get(), rw, 1);
    return rc == 0 && !out->empty();
}

bool SavePng(const IBitmap& bmp, const std::string& path) {
    const raster::ImageApi* image = raster::Image();
    if (bmp.Width() <= 0 || bmp.Height() <= 0 || !image)
        return false;
    SurfacePtr surface = WrapBitmap(bmp);
    return surface && image->save_png(surface.get(), path.c_str()) == 0;
}

}  // namespace SOUI
