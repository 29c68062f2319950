#include "host/image_prep.h"

#include <algorithm>
#include <utility>

#include "kit/swindow.h"
#include "render/lazy_bitmap.h"

namespace SOUI {
namespace detail {

namespace {

// Whether the window shows with its host: it and its parents below the host are visible.
bool ShownWithHost(const SWindow* wnd) {
    for (; wnd && wnd->GetParent(); wnd = wnd->GetParent())
        if (!wnd->IsVisible(FALSE))
            return false;
    return true;
}

}  // namespace

void PrepareSkinImages(SApplication& app, const std::vector<SUiDef::SkinUse>& skins) {
    std::vector<SAutoRefPtr<IBitmap>> images;
    for (const SUiDef::SkinUse& use : skins) {
        if (!ShownWithHost(use.user))
            continue;
        const auto* list = dynamic_cast<const SSkinImgList*>(use.skin);
        IBitmap* image = list ? list->GetImage() : nullptr;
        const auto* lazy = dynamic_cast<const SLazyPngBitmap*>(image);
        if (!lazy || lazy->IsDecoded() ||
            std::any_of(images.begin(), images.end(),
                        [image](const SAutoRefPtr<IBitmap>& seen) { return seen.get() == image; }))
            continue;
        images.emplace_back(image);
    }
    if (images.empty())
        return;
    app.RunInBackground([images = std::move(images)] {
        for (const SAutoRefPtr<IBitmap>& image : images)
            image->GetPixelBits();
    });
}

}  // namespace detail
}  // namespace SOUI
