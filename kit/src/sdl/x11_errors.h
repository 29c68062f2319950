// X11 protocol errors about windows that vanished while a request was on its way.
#pragma once

namespace SOUI {
namespace raster {

// Makes BadWindow and BadDrawable errors non-fatal for this process: a peer's
// window (a selection requestor, a window being destroyed) may disappear before
// a request naming it reaches the server. Other errors go to the handler that
// was installed before. Called before SDL's video starts, so the handler SDL
// keeps and puts back when it quits is this one.
void X11TolerateVanishedWindows();

}  // namespace raster
}  // namespace SOUI
