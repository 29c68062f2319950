/*
 * Picks, from the skins recorded during a window build, the lazily decoded PNG images that shown
 * windows will paint, and queues their decoding on the application's background runner. Only
 * image-list skins whose image is an SLazyPngBitmap not yet decoded count, and each image is taken
 * once.
 */
#include "host/image_prep.h"

#include <algorithm>

#include "kit/swindow.h"
#include "render/lazy_bitmap.h"

namespace SOUI {
namespace detail {

namespace {

// Whether the window shows with its host: it and its parents below the host are visible.
bool ShownWithHost(const SWindow* wnd) {
    // The walk stops at the window with no parent (the host), whose own visibility is not checked;
    // a null window counts as shown.
    for (; wnd && wnd->GetParent(); wnd = wnd->GetParent())
        if (!wnd->IsVisible(FALSE))
            return false;
    return true;
}

const SLazyPngBitmap* AsLazy(const IBitmap* image) {
    return dynamic_cast<const SLazyPngBitmap*>(image);
}

}  // namespace

std::vector<SAutoRefPtr<IBitmap>> ShownSkinImages(const std::vector<SUiDef::SkinUse>& skins) {
    std::vector<SAutoRefPtr<IBitmap>> images;
    for (const SUiDef::SkinUse& use : skins) {
        if (!ShownWithHost(use.user))
            continue;
        const auto* list = dynamic_cast<const SSkinImgList*>(use.skin);
        IBitmap* image = list ? list->GetImage() : nullptr;
        const SLazyPngBitmap* lazy = AsLazy(image);
        // Duplicates are found by a linear scan of the images taken so far, comparing pointers.
        if (!lazy || lazy->IsDecoded() ||
            std::any_of(images.begin(), images.end(),
                        [image](const SAutoRefPtr<IBitmap>& seen) { return seen.get() == image; }))
            continue;
        images.emplace_back(image);
    }
    return images;
}

void DecodeInBackground(SApplication& app, const void* owner,
                        const std::vector<SAutoRefPtr<IBitmap>>& images) {
    for (const SAutoRefPtr<IBitmap>& image : images) {
        const SLazyPngBitmap* lazy = AsLazy(image.get());
        // Checked again, because the UI thread may have decoded the image since it was picked.
        if (!lazy || lazy->IsDecoded())
            continue;
        // The lambda captures the SAutoRefPtr by value, so the task keeps its own reference to the
        // image for as long as it holds the lambda.
        app.RunInBackground([image] { AsLazy(image.get())->Prepare(); }, owner);
    }
}

}  // namespace detail
}  // namespace SOUI
