#include "host/image_prep.h"

#include <algorithm>
#include <utility>

#include "render/lazy_bitmap.h"

namespace SOUI {
namespace detail {

void PrepareSkinImages(SApplication& app, const std::vector<ISkinObj*>& skins) {
    std::vector<SAutoRefPtr<IBitmap>> images;
    for (ISkinObj* skin : skins) {
        const auto* list = dynamic_cast<const SSkinImgList*>(skin);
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
