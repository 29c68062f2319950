#include "host/image_prep.h"

#include <algorithm>

#include "render/lazy_bitmap.h"

namespace SOUI {
namespace detail {

SImagePrep::SImagePrep(const std::vector<ISkinObj*>& skins) {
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
    m_thread = std::thread([images = std::move(images)] {
        for (const SAutoRefPtr<IBitmap>& image : images)
            image->GetPixelBits();
    });
}

SImagePrep::~SImagePrep() {
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace detail
}  // namespace SOUI
