/*
 * Records drawing calls as SRenderOp entries instead of rasterizing them, tags each with the
 * current painter and clip, and answers queries over the recorded list. Every drawing method goes
 * through Add, which appends the op and returns it so the caller can fill in the kind-specific
 * fields. Offscreen targets it creates are SMemRenderTarget, so drawing into them is rasterized
 * rather than recorded.
 */
#include "kit/srecording_render_target.h"

#include "kit/smem_render_target.h"
#include "kit/sskin.h"

namespace SOUI {

// The returned reference points into m_ops and is invalidated by the next Add, so each caller
// fills in its fields immediately.
SRenderOp& SRecordingRenderTarget::Add(SRenderOp::Kind kind, const CRect& rc) {
    SRenderOp op;
    op.kind = kind;
    op.painter = m_painter;
    op.rect = rc;
    // With no clip pushed, op.clip keeps its default value.
    if (!m_clips.empty())
        op.clip = m_clips.back();
    m_ops.push_back(std::move(op));
    return m_ops.back();
}

void SRecordingRenderTarget::Clear(Color color) {
    // A clear is recorded as covering the whole target size.
    Add(SRenderOp::kClear, CRect(0, 0, m_size.cx, m_size.cy)).color = color;
}

void SRecordingRenderTarget::FillSolidRect(const CRect& rc, Color color) {
    Add(SRenderOp::kFill, rc).color = color;
}

void SRecordingRenderTarget::DrawRectangle(const CRect& rc, Color color) {
    Add(SRenderOp::kRectangle, rc).color = color;
}

void SRecordingRenderTarget::DrawBitmapEx(const CRect& dst, IBitmap* bmp, const CRect& src,
                                          ExpandMode mode, FilterLevel filter, BYTE alpha) {
    SRenderOp& op = Add(SRenderOp::kBitmap, dst);
    op.bitmap = SAutoRefPtr<IBitmap>(bmp);
    // A null bitmap is still recorded; only the key lookup needs a bitmap.
    if (bmp)
        op.bitmapKey = bmp->GetSourceKey();
    op.src = src;
    op.expand = mode;
    op.filter = filter;
    op.alpha = alpha;
}

void SRecordingRenderTarget::DrawBitmap9Patch(const CRect& dst, IBitmap* bmp, const CRect& src,
                                              const CRect&, ExpandMode mode, BYTE alpha) {
    // The margins and the filter are not recorded, only the rect, source, mode and alpha.
    SRenderOp& op = Add(SRenderOp::kBitmap9Patch, dst);
    op.bitmap = SAutoRefPtr<IBitmap>(bmp);
    if (bmp)
        op.bitmapKey = bmp->GetSourceKey();
    op.src = src;
    op.expand = mode;
    op.alpha = alpha;
}

void SRecordingRenderTarget::DrawSkin(ISkinObj* skin, const CRect& rc, int state, BYTE alpha) {
    if (!skin)
        return;
    // The skin is recorded by name and class rather than by pointer; a null skin records nothing.
    SRenderOp& op = Add(SRenderOp::kSkin, rc);
    op.skin = skin->GetSkinName();
    op.skinClass = skin->GetObjectClass();
    op.state = state;
    op.alpha = alpha;
}

void SRecordingRenderTarget::DrawText(const SStringW& text, const CRect& rc, UINT format) {
    SRenderOp& op = Add(SRenderOp::kText, rc);
    op.text = text;
    // Font and text colour are captured at call time, so later state changes do not alter the op.
    op.font = GetFont();
    op.color = GetTextColor();
    op.format = format;
}

CSize SRecordingRenderTarget::MeasureText(const SStringW& text) {
    return MeasureTextDeterministic(text, GetFont().size);
}

void SRecordingRenderTarget::PushClipRect(const CRect& rc) {
    m_clips.push_back(m_clips.empty() ? rc : (m_clips.back() & rc));
}

void SRecordingRenderTarget::PopClip() {
    if (!m_clips.empty())
        m_clips.pop_back();
}

std::unique_ptr<IRenderTarget> SRecordingRenderTarget::CreateCompatibleRenderTarget(CSize size) {
    // Offscreen drawing is rasterized in memory rather than recorded.
    return std::make_unique<SMemRenderTarget>(size);
}

std::vector<SRenderOp> SRecordingRenderTarget::OpsOf(const SStringW& painter) const {
    // Copies the matching ops out in recording order.
    std::vector<SRenderOp> out;
    for (const auto& op : m_ops)
        if (op.painter == painter)
            out.push_back(op);
    return out;
}

const SRenderOp* SRecordingRenderTarget::FindText(const SStringW& text) const {
    // Returns the first match; the pointer stays valid only until the next op is recorded.
    for (const auto& op : m_ops)
        if (op.kind == SRenderOp::kText && op.text == text)
            return &op;
    return nullptr;
}

const SRenderOp* SRecordingRenderTarget::LastSkinOf(const SStringW& painter) const {
    const SRenderOp* found = nullptr;
    // Scans the whole list so that the most recently recorded matching skin wins.
    for (const auto& op : m_ops)
        if (op.kind == SRenderOp::kSkin && op.painter == painter)
            found = &op;
    return found;
}

std::unique_ptr<IRenderTarget> SRecordingRenderFactory::CreateRenderTarget(CSize size) {
    return std::make_unique<SRecordingRenderTarget>(size);
}

}  // namespace SOUI
