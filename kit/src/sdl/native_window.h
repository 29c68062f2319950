// The SDL window of one host window: it follows the host's geometry, state
// and animations, paints the changed parts into its back buffer and puts them
// on the window's surface.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kit/sdl/ssdl_backend.h"
#include "kit/shost_wnd.h"
#include "sdl/damage.h"

struct SDL_Rect;
struct SDL_Surface;

namespace SOUI {
namespace raster {

class SNativeWindow {
public:
    SNativeWindow(HWND hwnd, SRasterRenderFactory& factory);
    ~SNativeWindow();
    SNativeWindow(const SNativeWindow&) = delete;
    SNativeWindow& operator=(const SNativeWindow&) = delete;

    // Makes the (hidden) SDL window for the host; false on failure. The host's
    // animations from `animationsSeen` on are still to be played.
    bool Create(SHostWnd& host, size_t animationsSeen, std::string* error);

    HWND Hwnd() const { return m_hwnd; }
    // The host this window was made for (a key only: the host may be gone).
    const SHostWnd* HostKey() const { return m_hostKey; }
    size_t AnimationsSeen() const { return m_animSeen; }
    uint32_t Id() const { return m_id; }
    SDL_Window* Window() const { return m_window; }

    // Plays the host's new animations, then follows its title, geometry,
    // z-order and visibility, and paints what changed. `raise` brings the
    // window to the front (the host became the active window). True when the window was
    // raised or shown in this call (it may now lie over its owned windows).
    bool Sync(SHostWnd& host, bool raise);

    // The window system moved the window; true when that moved the host (a
    // move this window asked for is not one).
    bool OnSystemMoved(SHostWnd& host, int x, int y);
    // The window system minimised or restored the window; true when the host
    // should follow (it was not this window's own request).
    bool OnSystemMinimized();
    bool OnSystemRestored();
    // The window system showed the window; true when it is shown now though the kit did not
    // show it (the event of a show of the kit's own that was undone since gives false). The
    // kit's next sync shows and presents it.
    bool OnSystemShown();
    // The window's pixels were lost or its size changed: present everything.
    void OnExposed();
    // Whether the window went on screen since the last call.
    bool TakeJustShown();
    // A window shown without being activated refuses the focus the window
    // system gives it on showing (once).
    void SetRefuseFocus(bool refuse) { m_refuseFocus = refuse; }
    bool RefusesFocus() const { return m_refuseFocus; }
    bool TakeRefuseFocus();

    // The back buffer over white; a translucent window's as it is (keepAlpha).
    SAutoRefPtr<SBitmap> Snapshot(SHostWnd& host, bool keepAlpha);

    // The images loaded from resources that the back buffer holds drawn now.
    bool Draws(IBitmap* image) const { return m_back->HasDrawn(image); }
    std::vector<SAutoRefPtr<IBitmap>> DrawnImages() const { return m_back->DrawnImages(); }
    // Whether the window freed its buffers (it was hidden) since the last call; the images it
    // had drawn into them go to `images`.
    bool TakeReleased(std::vector<SAutoRefPtr<IBitmap>>* images);
    SSdlBackend::WindowStats Stats() const { return m_stats; }

private:
    void PaintChanges(SHostWnd& host);
    void PresentAll();
    void Present(const std::vector<CRect>& rects);
    // Puts the back buffer's rects, as shown, into the surface; the parts of it written.
    std::vector<SDL_Rect> ComposeRects(const std::vector<CRect>& rects);
    // Shows the surface's rects on the window.
    void UpdateRects(const std::vector<SDL_Rect>& update);
    // A layered window's whole picture, at the opacity (0-255).
    void PresentLayered(uint8_t opacity);
    // The n pixels of the back buffer's row y from column x, as shown, into out: their
    // colour over white; for a composited translucent window premultiplied with their
    // alpha; on the border of a cut translucent window the border colour.
    void ShownRow(const uint32_t* in, uint32_t* out, int x, int y, int n) const;
    // Translucent windows that are not composited: cut to the opaque part.
    void UpdateShape();
    // Puts the back buffer's src part, as shown, at (x, y) of the surface.
    void Compose(const CRect& src, int x, int y, SDL_Surface* surface) const;
    void SetGeometry(const CRect& rc);
    // Shows or hides the window; a hidden one frees its back buffer and the pixels of its
    // surface, and is painted and presented whole when it shows again.
    void Show(bool show);
    void ReleaseBuffers();
    SDL_Surface* Surface();
    void PlayAnimation(SHostWnd& host, DWORD ms, DWORD flags);

    HWND m_hwnd;
    const SHostWnd* m_hostKey = nullptr;
    SRasterRenderFactory& m_factory;
    SDL_Window* m_window = nullptr;
    uint32_t m_id = 0;
    std::unique_ptr<SRasterRenderTarget> m_back;
    std::vector<SAutoRefPtr<IBitmap>> m_released;
    bool m_releasedBuffers = false;
    bool m_surfaceMade = false;  // SDL made the window's surface
    std::vector<SOpPrint> m_prints;
    bool m_painted = false;
    CRect m_geom;  // the native geometry last asked for
    std::deque<CPoint> m_pendingMoves;
    bool m_shown = false;
    bool m_justShown = false;
    bool m_refuseFocus = false;
    bool m_iconic = false;
    bool m_topmost = false;
    int m_expectMinimized = 0;
    int m_expectRestored = 0;
    size_t m_animSeen = 0;
    int m_raiseSeen = 0;
    bool m_translucent = false;
    bool m_composited = false;
    bool m_layered = false;  // Windows: per-pixel alpha through a layered window
    CRect m_shape;  // the part kept of a translucent window (empty: all)  // the host's raise
                    // requests already done
    SStringW m_title;
    SSdlBackend::WindowStats m_stats;
};

}  // namespace raster
}  // namespace SOUI
