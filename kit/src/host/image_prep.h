// The images of the skins a window was built with, for the windows it shows, decoded off the
// UI thread while the window's set-up goes on, so that its first paint finds them ready. Those
// of hidden windows (other pages, messages shown later) wait for their first use, and so do
// those of a host window hidden before it was first shown: it hands them over when it first
// shows. An image the UI thread asks for before the helper has decoded it is decoded there,
// without waiting for the helper (which runs below the UI thread's priority).
#pragma once

#include <vector>

#include "kit/sapplication.h"
#include "kit/sskin.h"
#include "kit/suidef.h"

namespace SOUI {
namespace detail {

// The images still to be decoded of the skins that windows shown with their host use, once
// each.
std::vector<SAutoRefPtr<IBitmap>> ShownSkinImages(const std::vector<SUiDef::SkinUse>& skins);

// Hands the images not decoded yet to the application's helper, one piece each, under `owner`
// (SApplication::CancelBackground withdraws those not started).
void DecodeInBackground(SApplication& app, const void* owner,
                        const std::vector<SAutoRefPtr<IBitmap>>& images);

}  // namespace detail
}  // namespace SOUI
