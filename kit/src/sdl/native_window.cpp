/*
 * Backs one kit host window with an SDL window. It paints the host into a raster back buffer and
 * finds damaged rectangles by comparing fingerprints of the recorded drawing operations. It then
 * copies only those rectangles into the SDL window surface, or hands the whole premultiplied
 * picture to a layered window on Windows. Sync is the per-pass entry that carries the host's
 * title, size, position, topmost state, visibility, minimising, raise requests and queued
 * animations over to the native window. Moves, minimises and restores this code asked for are
 * queued or counted, so the system events they cause can be told apart from the user's.
 * Translucent windows get per-pixel alpha where a compositor allows it; otherwise they are cut to
 * their opaque part and given a drawn border.
 */
#include "sdl/native_window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "kit/srecording_render_target.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "sdl/layered_window.h"
#include "sdl/memory_pages.h"
#include "sdl/pixel_ops.h"
#include "sdl/window_tag.h"
#include "sdl/x11_translucency.h"
#include "strings/utf8_text.h"

namespace SOUI {
namespace raster {

namespace {

constexpr uint32_t kBackground = 0xFFFFFFFFu;  // under transparent pixels
constexpr uint32_t kBorder = 0xFFE5E5E5u;      // round a cut translucent window
constexpr uint32_t kOpaqueAlpha = 250;         // kept when a translucent window is cut

// Compositors and layered windows expect premultiplied pixels, so colour channels are scaled by
// alpha. E.g. 0x80FF0000 becomes 0x80800000, since Div255(255 * 128) is 128.
uint32_t Premultiplied(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 255)
        return p;
    const uint32_t r = Div255(((p >> 16) & 0xFF) * a);
    const uint32_t g = Div255(((p >> 8) & 0xFF) * a);
    const uint32_t b = Div255((p & 0xFF) * a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}
// Caps the queue of positions this code set that the system has not yet confirmed, so lost move
// events cannot grow it without bound.
constexpr size_t kMaxPendingMoves = 64;

// SDL and the window geometry get at least 1x1, even for an empty host rectangle.
CSize AtLeastOne(CSize sz) {
    return CSize(std::max<LONG>(1, sz.cx), std::max<LONG>(1, sz.cy));
}

}  // namespace

SNativeWindow::SNativeWindow(HWND hwnd, SRasterRenderFactory& factory)
    : m_hwnd(hwnd), m_factory(factory) {}

SNativeWindow::~SNativeWindow() {
    if (m_window)
        SDL_DestroyWindow(m_window);
}

// Makes the SDL window hidden and borderless at the host's rectangle; Sync shows it later, once
// its picture is in the surface. Tool windows not also marked as app windows are kept off the
// taskbar.
bool SNativeWindow::Create(SHostWnd& host, size_t animationsSeen, std::string* error) {
    m_hostKey = &host;
    const CRect rc = host.GetWindowRect();
    const CSize size = AtLeastOne(rc.Size());
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
    if ((host.GetExStyle() & WS_EX_TOOLWINDOW) && !(host.GetExStyle() & WS_EX_APPWINDOW))
        flags |= SDL_WINDOW_SKIP_TASKBAR;
    m_topmost = host.IsTopmost() != FALSE;
    if (m_topmost)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    m_title = host.GetTitle();
    m_translucent = host.IsTranslucent();
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver && std::string(driver) == "x11";
    m_window = SDL_CreateWindow(Utf8(m_title).c_str(), rc.left, rc.top, size.cx, size.cy, flags);
    // Per-pixel alpha shows only through an ARGB visual under a compositor, asked of the
    // window's own display: when one runs, the window (not shown yet) is made again with it.
    const unsigned long argb = m_translucent && x11 ? X11CompositingArgbVisual(m_window) : 0;
    if (argb) {
        SDL_DestroyWindow(m_window);
        // The hint only affects windows created while it is set, so it is reset right after the
        // second window is made.
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(argb).c_str());
        m_window =
            SDL_CreateWindow(Utf8(m_title).c_str(), rc.left, rc.top, size.cx, size.cy, flags);
        SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
    }
    if (!m_window) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    // Alpha counts as composited only if the new window really got a depth of 32. Otherwise
    // UpdateShape cuts the window instead.
    m_composited = argb && X11WindowDepth(m_window) == 32;
    // On Windows a layered window takes the picture with its alpha where the desktop blends it.
    if (m_translucent && !x11 && DesktopComposites() && MakeLayered(m_window)) {
        m_layered = true;
        m_composited = true;
    }
    m_stats.composited = m_composited;
    TagNativeWindow(m_window, m_hwnd);
    m_id = SDL_GetWindowID(m_window);
    m_geom = CRect(rc.TopLeft(), size);
    m_back = m_factory.CreateRasterTarget(rc.Size());
    // Animations queued before animationsSeen (clamped to the host's count) are skipped, so Sync
    // plays only later ones. Raise requests are likewise counted from now on.
    m_animSeen = std::min(animationsSeen, host.GetAnimations().size());
    m_raiseSeen = host.GetRaiseRequests();
    return true;
}

// Only the parts that changed go to SDL. Each position sent is queued so that OnSystemMoved can
// recognise the system's echo of it; the oldest entry drops once more than 64 are pending.
void SNativeWindow::SetGeometry(const CRect& rcIn) {
    const CRect rc(rcIn.TopLeft(), AtLeastOne(rcIn.Size()));
    if (rc.Size() != m_geom.Size())
        SDL_SetWindowSize(m_window, rc.Width(), rc.Height());
    if (rc.TopLeft() != m_geom.TopLeft()) {
        SDL_SetWindowPosition(m_window, rc.left, rc.top);
        m_pendingMoves.push_back(rc.TopLeft());
        if (m_pendingMoves.size() > kMaxPendingMoves)
            m_pendingMoves.pop_front();
    }
    m_geom = rc;
}

// Hiding also releases the buffers, so a hidden window keeps no painted picture. m_justShown
// records a show for TakeJustShown and is cleared by a hide.
void SNativeWindow::Show(bool show) {
    if (show == m_shown)
        return;
    m_shown = show;
    m_justShown = show;
    if (show) {
        SDL_ShowWindow(m_window);
        return;
    }
    SDL_HideWindow(m_window);
    ReleaseBuffers();
}

// Hands over the images the back buffer had drawn before each release. It also reports, once,
// whether buffers were released since the last call.
bool SNativeWindow::TakeReleased(std::vector<SAutoRefPtr<IBitmap>>* images) {
    images->insert(images->end(), m_released.begin(), m_released.end());
    m_released.clear();
    return std::exchange(m_releasedBuffers, false);
}

// Moves the back buffer's drawn images into m_released for TakeReleased and resets the buffer by
// resizing it to its current size. Clearing the fingerprints and m_painted makes the next paint
// whole.
void SNativeWindow::ReleaseBuffers() {
    std::vector<SAutoRefPtr<IBitmap>> drawn = m_back->DrawnImages();
    m_released.insert(m_released.end(), drawn.begin(), drawn.end());
    m_releasedBuffers = true;
    m_back->Resize(m_back->GetSize());
    m_painted = false;
    std::vector<SOpPrint>().swap(m_prints);
    // The surface is written whole before it shows again.
    if (m_surfaceMade && !m_layered)
        if (SDL_Surface* surface = SDL_GetWindowSurface(m_window))
            DiscardPages(surface->pixels, static_cast<size_t>(surface->pitch) * surface->h);
}

// SDL_GetWindowSurface makes the surface on its first call. The flag records that one exists, so
// ReleaseBuffers discards pages only of a surface that was made.
SDL_Surface* SNativeWindow::Surface() {
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    m_surfaceMade = m_surfaceMade || surface;
    return surface;
}

// Returns true when the window was just shown or raised. Order matters: animations play first,
// then the back buffer is sized to the host, and painting happens before the first show so the
// window never appears empty.
bool SNativeWindow::Sync(SHostWnd& host, bool raise) {
    if (host.GetTitle() != m_title) {
        m_title = host.GetTitle();
        SDL_SetWindowTitle(m_window, Utf8(m_title).c_str());
    }
    const auto& animations = host.GetAnimations();
    while (m_animSeen < animations.size()) {
        const SHostWnd::Animation a = animations[m_animSeen++];
        PlayAnimation(host, a.ms, a.flags);
    }
    const CRect target = host.GetWindowRect();
    // A size change makes the next paint whole.
    if (target.Size() != m_back->GetSize()) {
        m_back->Resize(target.Size());
        m_painted = false;
    }
    SetGeometry(target);
    const bool topmost = host.IsTopmost() != FALSE;
    if (topmost != m_topmost) {
        m_topmost = topmost;
        SDL_SetWindowAlwaysOnTop(m_window, topmost ? SDL_TRUE : SDL_FALSE);
    }
    const bool visible = host.IsWindowVisible() != FALSE;
    // Iconic counts only while the host is visible; a hidden window returns before any minimise
    // handling.
    const bool iconic = visible && host.IsIconic();
    if (!visible) {
        Show(false);
        return false;
    }
    PaintChanges(host);
    bool onTop = false;
    if (!m_shown) {
        // The picture goes into the surface before the window maps: once it is mapped only
        // the surface's update is left, and the window never shows empty.
        if (m_layered) {
            Show(true);
            PresentAll();
        } else {
            // The whole new surface is about to be written, so its pages are made in one go.
            if (SDL_Surface* surface = Surface())
                PreparePages(surface->pixels, static_cast<size_t>(surface->pitch) * surface->h);
            // The picture is composed before the window is shown and pushed to the screen right
            // after.
            const std::vector<SDL_Rect> update = ComposeRects({CRect(CPoint(), m_back->GetSize())});
            Show(true);
            UpdateRects(update);
        }
        onTop = true;
    }
    // Each minimise or restore asked for here is counted, so the system event it causes is not
    // reported back as the user's. On restore the whole picture is presented, because PaintChanges
    // presents nothing while the window is iconic.
    if (iconic != m_iconic) {
        m_iconic = iconic;
        if (iconic) {
            ++m_expectMinimized;
            SDL_MinimizeWindow(m_window);
        } else {
            ++m_expectRestored;
            SDL_RestoreWindow(m_window);
            PresentAll();
        }
    }
    // A changed raise counter on the host raises the window even when the caller did not ask for
    // it.
    if (host.GetRaiseRequests() != m_raiseSeen) {
        m_raiseSeen = host.GetRaiseRequests();
        raise = true;
    }
    // Minimised windows are never raised.
    if (raise && !iconic) {
        SDL_RaiseWindow(m_window);
        // Keys go to the active window also without a window manager.
        SDL_SetWindowInputFocus(m_window);
        onTop = true;
    }
    return onTop;
}

// Renders the host twice. First it renders into a recording target whose operations are
// fingerprinted. Then, only for the rectangles whose fingerprints changed since the last pass, it
// renders into the back buffer clipped to each rectangle. A first paint, or one after a reset,
// damages the whole buffer. Nothing is presented while the window is hidden or minimised; the
// picture waits in the back buffer.
void SNativeWindow::PaintChanges(SHostWnd& host) {
    const CSize size = m_back->GetSize();
    SRecordingRenderTarget record(size);
    host.Render(record);
    std::vector<SOpPrint> prints = Fingerprint(record.Ops(), size);
    std::vector<CRect> damage;
    if (!m_painted)
        damage.emplace_back(0, 0, size.cx, size.cy);
    else
        damage = Damage(m_prints, prints);
    // whole has to be read before m_painted is set below.
    const bool whole = !m_painted;
    m_prints = std::move(prints);
    m_painted = true;
    // Unchanged recorded operations mean there is nothing to draw or present.
    if (damage.empty())
        return;
    if (whole) {
        SBitmap& back = m_back->Pixels();
        PreparePages(back.LockPixelBits(),
                     static_cast<size_t>(back.Width()) * back.Height() * sizeof(uint32_t));
    }
    for (const CRect& rc : damage) {
        m_back->PushClipRect(rc);
        host.Render(*m_back);
        m_back->PopClip();
    }
    // The shape depends on the whole picture, so it is recomputed only after a whole paint.
    if (whole)
        UpdateShape();
    ++m_stats.paints;
    m_stats.lastDamage = damage;
    if (m_shown && !m_iconic)
        Present(damage);
}

// For a translucent window without a compositor, finds the bounding box of pixels with alpha of at
// least kOpaqueAlpha and cuts the window to it, so the shadow is not shown as solid. E.g. a
// 300x200 picture whose opaque panel spans x 10..289 and y 10..189 gives keep (10, 10, 290, 190).
void SNativeWindow::UpdateShape() {
    if (!m_translucent || m_composited)
        return;
    // The opaque part: the panel inside the shadow.
    const SBitmap& back = m_back->Pixels();
    const uint32_t* px = back.GetPixelBits();
    const int width = back.Width();
    // Starts inverted, with left and top at the far edges and right and bottom at 0, so the first
    // opaque row sets the box. If no pixel is opaque the box stays empty and the whole picture is
    // kept.
    CRect keep(width, back.Height(), 0, 0);
    for (int y = 0; y < back.Height(); ++y) {
        const uint32_t* row = px + static_cast<size_t>(y) * width;
        auto opaque = [row](int x) { return (row[x] >> 24) >= kOpaqueAlpha; };
        // Each row from both ends up to its first opaque pixel.
        int first = 0;
        while (first < width && !opaque(first))
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        // This loop cannot run past 0, because the row has an opaque pixel at first.
        while (!opaque(last))
            --last;
        keep.left = std::min<LONG>(keep.left, first);
        keep.right = std::max<LONG>(keep.right, last + 1);
        keep.top = std::min<LONG>(keep.top, y);
        keep.bottom = std::max<LONG>(keep.bottom, y + 1);
    }
    if (keep.IsRectEmpty())
        keep = CRect(0, 0, back.Width(), back.Height());
    // An unchanged shape is not sent again.
    if (keep == m_shape)
        return;
    m_shape = keep;
    m_stats.shape = keep;
    m_stats.shapeApplied = X11ShapeWindow(m_window, keep);
    // A window not shown yet is presented whole when it is shown.
    if (m_shown)
        PresentAll();
}

// Turns one back-buffer row into what the surface shows. Opaque runs are copied as they are. Each
// other pixel is premultiplied when composited, or else flattened over kBackground so the surface
// holds no partial alpha. For a cut window the shape's outline is then overwritten: whole rows at
// the top and bottom, and the edge columns in between. x and y give the row's start in back-buffer
// coordinates.
void SNativeWindow::ShownRow(const uint32_t* in, uint32_t* out, int x, int y, int n) const {
    // Opaque pixels go as they are, in runs.
    for (int i = 0; i < n;) {
        // When the run is 0, the single-pixel branch still advances i by one, so the loop always
        // progresses.
        const int run = AlphaRun(in + i, n - i, 255);
        std::memcpy(out + i, in + i, static_cast<size_t>(run) * sizeof(uint32_t));
        i += run;
        if (i < n) {
            out[i] = m_composited ? Premultiplied(in[i]) : OverOpaque(in[i], kBackground);
            ++i;
        }
    }
    if (m_composited)
        return;
    // The border of a cut window: its first and last rows, and its first and last columns.
    if (m_shape.IsRectEmpty() || y < m_shape.top || y >= m_shape.bottom)
        return;
    const int from = std::max<int>(x, m_shape.left);
    const int to = std::min<int>(x + n, m_shape.right);
    if (from >= to)
        return;
    if (y == m_shape.top || y == m_shape.bottom - 1) {
        std::fill(out + (from - x), out + (to - x), kBorder);
        return;
    }
    for (const int edge : {static_cast<int>(m_shape.left), static_cast<int>(m_shape.right) - 1})
        if (edge >= from && edge < to)
            out[edge - x] = kBorder;
}

// Writes the back buffer's src rectangle into the surface with its top left at (x, y), clipped to
// the surface. ARGB8888 and RGB888 surfaces share the back buffer's word layout and are written in
// place; other formats go through a temporary ARGB8888 surface and a converting blit. E.g. src
// (10, 10, 50, 30) at (0, 0) on a 30-wide surface fills surface columns 0..29 from buffer columns
// 10..39.
void SNativeWindow::Compose(const CRect& src, int x, int y, SDL_Surface* surface) const {
    const CRect dst =
        CRect(x, y, x + src.Width(), y + src.Height()) & CRect(0, 0, surface->w, surface->h);
    if (dst.IsRectEmpty())
        return;
    const SBitmap& back = m_back->Pixels();
    const uint32_t* pixels = back.GetPixelBits();
    const int stride = back.Width();
    const Uint32 format = surface->format->format;
    const bool direct = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    if (direct) {
        // A surface that needs locking but cannot be locked is skipped for this frame.
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
            return;
        for (int row = dst.top; row < dst.bottom; ++row) {
            const uint32_t* in = pixels + static_cast<size_t>(src.top + row - y) * stride +
                                 (src.left + dst.left - x);
            auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                    static_cast<size_t>(row) * surface->pitch) +
                        dst.left;
            ShownRow(in, out, src.left + dst.left - x, src.top + row - y, dst.Width());
        }
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
        return;
    }
    // Other surface formats: compose into a temporary surface and convert.
    SDL_Surface* tmp =
        SDL_CreateRGBSurfaceWithFormat(0, dst.Width(), dst.Height(), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!tmp)
        return;
    for (int row = 0; row < dst.Height(); ++row) {
        const uint32_t* in = pixels + static_cast<size_t>(src.top + dst.top - y + row) * stride +
                             (src.left + dst.left - x);
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(tmp->pixels) +
                                                static_cast<size_t>(row) * tmp->pitch);
        ShownRow(in, out, src.left + dst.left - x, src.top + dst.top - y + row, dst.Width());
    }
    // With blend mode none the blit copies the pixels instead of blending them over what the
    // surface held.
    SDL_SetSurfaceBlendMode(tmp, SDL_BLENDMODE_NONE);
    SDL_Rect to{dst.left, dst.top, dst.Width(), dst.Height()};
    SDL_BlitSurface(tmp, nullptr, surface, &to);
    SDL_FreeSurface(tmp);
}

// A layered window takes its whole picture at once, so every pixel is premultiplied into a fresh
// copy, and the system applies opacity on top. A present is counted only when the system accepts
// it.
void SNativeWindow::PresentLayered(uint8_t opacity) {
    const CSize size = m_back->GetSize();
    std::vector<uint32_t> picture(static_cast<size_t>(size.cx) * size.cy);
    const uint32_t* pixels = m_back->Pixels().GetPixelBits();
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = Premultiplied(pixels[i]);
    if (UpdateLayered(m_window, picture.data(), size.cx, size.cy, opacity))
        ++m_stats.presents;
}

void SNativeWindow::Present(const std::vector<CRect>& rects) {
    if (m_layered) {
        // A layered window's picture goes whole.
        if (!rects.empty())
            PresentLayered(255);
        return;
    }
    UpdateRects(ComposeRects(rects));
}

// Clips each rectangle to both the surface and the back buffer, since their sizes can differ
// between a resize and the next surface. Composes the clipped parts and returns them for
// UpdateRects. With no surface, nothing is composed.
std::vector<SDL_Rect> SNativeWindow::ComposeRects(const std::vector<CRect>& rects) {
    std::vector<SDL_Rect> update;
    SDL_Surface* surface = Surface();
    if (!surface)
        return update;
    const CRect bounds = CRect(0, 0, surface->w, surface->h) & CRect(CPoint(), m_back->GetSize());
    for (const CRect& rc : rects) {
        const CRect r = rc & bounds;
        if (r.IsRectEmpty())
            continue;
        Compose(r, r.left, r.top, surface);
        update.push_back(SDL_Rect{r.left, r.top, r.Width(), r.Height()});
    }
    return update;
}

// Composing and updating are kept apart so that Sync can compose before the show and update after
// it.
void SNativeWindow::UpdateRects(const std::vector<SDL_Rect>& update) {
    if (update.empty())
        return;
    SDL_UpdateWindowSurfaceRects(m_window, update.data(), static_cast<int>(update.size()));
    ++m_stats.presents;
}

void SNativeWindow::PresentAll() {
    Present({CRect(CPoint(), m_back->GetSize())});
}

// Re-presents after the system exposes the window, but only once a picture has been painted and
// while the window can be seen.
void SNativeWindow::OnExposed() {
    if (m_shown && !m_iconic && m_painted)
        PresentAll();
}

// Reports a show once; reading it clears the flag.
bool SNativeWindow::TakeJustShown() {
    const bool shown = m_justShown;
    m_justShown = false;
    return shown;
}

bool SNativeWindow::TakeRefuseFocus() {
    const bool refuse = m_refuseFocus;
    m_refuseFocus = false;
    return refuse;
}

// Returns true only for a move the code did not make. A position equal to the current one, or one
// in the queue of positions set here, is an echo: the queue is cleared, or trimmed through that
// entry, which also drops older entries the system skipped. Any other position moves the host
// there without activating or reordering it. E.g. with (10,10) and (20,20) queued, an event at
// (10,10) drops the first entry and (20,20) still waits.
bool SNativeWindow::OnSystemMoved(SHostWnd& host, int x, int y) {
    const CPoint at(x, y);
    if (at == m_geom.TopLeft()) {
        m_pendingMoves.clear();
        return false;
    }
    const auto it = std::find(m_pendingMoves.begin(), m_pendingMoves.end(), at);
    if (it != m_pendingMoves.end()) {
        m_pendingMoves.erase(m_pendingMoves.begin(), it + 1);
        return false;
    }
    m_pendingMoves.clear();
    m_geom.MoveToXY(x, y);
    host.SetWindowPos(0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

// A minimise counted by Sync is swallowed. Otherwise the result is true when the code did not
// already consider the window minimised.
bool SNativeWindow::OnSystemMinimized() {
    if (m_expectMinimized > 0) {
        --m_expectMinimized;
        return false;
    }
    return !m_iconic;
}

// Restores this code asked for are swallowed. A restore from the system re-presents the picture
// and returns true while the code still considers the window iconic.
bool SNativeWindow::OnSystemRestored() {
    if (m_expectRestored > 0) {
        --m_expectRestored;
        return false;
    }
    if (m_iconic)
        PresentAll();
    return m_iconic;
}

// True when SDL reports the window shown although this code has not shown it.
bool SNativeWindow::OnSystemShown() {
    return !m_shown && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_SHOWN);
}

// Brings the back buffer up to date with the host and copies it out. Alpha is kept only when asked
// for and the window is translucent; otherwise each pixel is flattened over kBackground.
SAutoRefPtr<SBitmap> SNativeWindow::Snapshot(SHostWnd& host, bool keepAlpha) {
    if (host.GetWindowRect().Size() != m_back->GetSize()) {
        m_back->Resize(host.GetWindowRect().Size());
        m_painted = false;
    }
    PaintChanges(host);
    const SBitmap& back = m_back->Pixels();
    SAutoRefPtr<SBitmap> out = SBitmap::Create(back.Width(), back.Height());
    const uint32_t* in = back.GetPixelBits();
    uint32_t* px = out->LockPixelBits();
    const size_t n = static_cast<size_t>(back.Width()) * back.Height();
    for (size_t i = 0; i < n; ++i)
        px[i] = keepAlpha && m_translucent ? in[i] : OverOpaque(in[i], kBackground);
    return out;
}

// --- host animations ---

void SNativeWindow::PlayAnimation(SHostWnd& host, DWORD ms, DWORD flags) {
    // Plays one host animation, blocking until it ends. Each frame, progress t is elapsed time
    // over the scaled duration; q is t, or 1 - t when hiding. The visible rectangle and the
    // content offset follow from q, then the frame is presented and the next comes about 10 ms
    // later.
    const bool hide = (flags & AW_HIDE) != 0;
    if (hide && !m_shown)
        return;  // nothing on screen to take away
    const bool blend = (flags & AW_BLEND) != 0;
    const bool center = (flags & AW_CENTER) != 0;
    const DWORD dirs =
        flags & (AW_HOR_POSITIVE | AW_HOR_NEGATIVE | AW_VER_POSITIVE | AW_VER_NEGATIVE);
    if (!blend && !center && dirs == 0)
        return;  // no effect: the window just shows or hides
    // Hiding animates from where the window now is. Showing first paints the host, so there is a
    // picture to reveal.
    CRect final = m_geom;
    if (!hide) {
        final = host.GetWindowRect();
        if (final.Size() != m_back->GetSize()) {
            m_back->Resize(final.Size());
            m_painted = false;
        }
        PaintChanges(host);
    }
    if (final.IsRectEmpty())
        return;
    // Hiding runs the showing effect of the opposite direction backwards.
    DWORD dir = dirs;
    if (hide) {
        dir = 0;
        if (dirs & AW_HOR_POSITIVE)
            dir |= AW_HOR_NEGATIVE;
        if (dirs & AW_HOR_NEGATIVE)
            dir |= AW_HOR_POSITIVE;
        if (dirs & AW_VER_POSITIVE)
            dir |= AW_VER_NEGATIVE;
        if (dirs & AW_VER_NEGATIVE)
            dir |= AW_VER_POSITIVE;
    }
    const bool slide = (flags & AW_SLIDE) != 0;
    const int w = final.Width();
    const int h = final.Height();
    using Clock = std::chrono::steady_clock;
    const auto total = plat::ScaledDuration(ms);
    const auto start = Clock::now();
    while (true) {
        const auto elapsed = Clock::now() - start;
        // A zero duration makes t 1 at once, giving a single final frame.
        const double t =
            total.count() <= 0
                ? 1.0
                : std::min(1.0,
                           static_cast<double>((elapsed).count()) /
                               static_cast<double>(
                                   std::chrono::duration_cast<Clock::duration>(total).count()));
        const double q = hide ? 1.0 - t : t;
        CRect visible = final;
        CPoint content;  // the top left of the visible part in the window's content
        if (center) {
            const int cw = std::max(1, static_cast<int>(std::lround(w * q)));
            const int ch = std::max(1, static_cast<int>(std::lround(h * q)));
            // E.g. w 200 and q 0.5 give cw 100, a visible left of final.left + 50 and content.x
            // 50, so the middle of the picture grows outward.
            visible = CRect(final.left + (w - cw) / 2, final.top + (h - ch) / 2, 0, 0);
            visible.right = visible.left + cw;
            visible.bottom = visible.top + ch;
            content = CPoint(visible.left - final.left, visible.top - final.top);
        } else if (!blend) {
            // Sides that are not animated keep their full size. Rolling reveals content in place,
            // while sliding shows the opposite end moving in with the edge. E.g. w 200, q 0.25 and
            // AW_HOR_NEGATIVE give cw 50 and a visible left of final.right - 50, with content.x
            // 150 when rolling and 0 when sliding.
            const int cw = (dir & (AW_HOR_POSITIVE | AW_HOR_NEGATIVE))
                               ? std::max(1, static_cast<int>(std::lround(w * q)))
                               : w;
            const int ch = (dir & (AW_VER_POSITIVE | AW_VER_NEGATIVE))
                               ? std::max(1, static_cast<int>(std::lround(h * q)))
                               : h;
            int vx = final.left;
            int vy = final.top;
            if (dir & AW_HOR_POSITIVE) {
                content.x = slide ? w - cw : 0;
            } else if (dir & AW_HOR_NEGATIVE) {
                vx = final.right - cw;
                content.x = slide ? 0 : w - cw;
            }
            if (dir & AW_VER_POSITIVE) {
                content.y = slide ? h - ch : 0;
            } else if (dir & AW_VER_NEGATIVE) {
                vy = final.bottom - ch;
                content.y = slide ? 0 : h - ch;
            }
            visible = CRect(vx, vy, vx + cw, vy + ch);
        }
        // Layered windows keep their geometry and fade through opacity. Other windows are resized
        // every frame and have the content composed at the surface origin.
        if (m_layered) {
            // The picture whole, faded when blending.
            Show(true);
            PresentLayered(static_cast<uint8_t>(blend ? std::lround(255 * q) : 255));
        } else {
            SetGeometry(visible);
            if (blend)
                SDL_SetWindowOpacity(m_window, static_cast<float>(q));
            Show(true);
            if (SDL_Surface* surface = Surface()) {
                Compose(CRect(content, visible.Size()), 0, 0, surface);
                SDL_UpdateWindowSurface(m_window);
            }
        }
        ++m_stats.animationFrames;
        if (t >= 1.0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Opacity goes back to full after a blend, so later shows are opaque.
    if (blend && !m_layered)
        SDL_SetWindowOpacity(m_window, 1.0f);
    // A hide ends hidden, which also releases the buffers. In every case the geometry returns to
    // the full rectangle, whatever the last frame set.
    if (hide)
        Show(false);
    SetGeometry(final);
    if (!hide)
        PresentAll();
}

}  // namespace raster
}  // namespace SOUI
