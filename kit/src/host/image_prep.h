// The images of the skins a window was built with, for the windows it shows, decoded on a
// thread of their own while the window's set-up goes on, so that its first paint finds them
// ready. Those of hidden windows (other pages, messages shown later) wait for their first use.
// An image the UI thread asks for first is decoded there; one being decoded on the helper is
// waited for.
#pragma once

#include <vector>

#include "kit/sapplication.h"
#include "kit/sskin.h"
#include "kit/suidef.h"

namespace SOUI {
namespace detail {

// Starts the decode when any of the skins' images still waits for it.
void PrepareSkinImages(SApplication& app, const std::vector<SUiDef::SkinUse>& skins);

}  // namespace detail
}  // namespace SOUI
