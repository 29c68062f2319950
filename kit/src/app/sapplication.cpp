/*
 * Implements the application object that window code finds through a process-wide pointer. The
 * constructor publishes itself, makes the message loop current, starts a server for requests from
 * other kit processes, and takes a handle range from that server's slot. A resource is named by a
 * "type:name" key: "file" reads the file system, otherwise providers are tried newest first and
 * the kit's own resources last. Images become lazily decoded PNGs where possible, otherwise they
 * are decoded at once. The object also keeps the host windows, windows awaiting deletion, and
 * modal hooks, each hook used at most once.
 */
#include "kit/sapplication.h"

#include <algorithm>
#include <mutex>

#include "app/background_work.h"
#include "kit/shost_dialog.h"
#include "kit/simg_decoder.h"
#include "kit/srecording_render_target.h"
#include "loop/msg_core.h"
#include "platform/fs.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "remote/remote_calls.h"
#include "remote/remote_windows.h"
#include "render/lazy_bitmap.h"

// The kit's own resources (generated from kit/res by cmake/EmbedResources.cmake).
void KitRegisterSystemResources(SOUI::SResProviderMem& provider);

namespace SOUI {

namespace {

// Guards g_app, which getSingletonPtr reads from any thread while the constructor and destructor
// write it.
std::mutex g_appMutex;
SApplication* g_app = nullptr;

}  // namespace

SApplication* SApplication::getSingletonPtr() {
    std::lock_guard<std::mutex> lock(g_appMutex);
    return g_app;
}

SApplication::SApplication(IRenderFactory* renderFactory, LPCWSTR hostClassName,
                           const SObjectDefaultRegister& registrar)
    : m_renderFactory(renderFactory),
      m_hostClassName(hostClassName),
      m_sysRes(std::make_unique<SResProviderMem>()),
      m_clock(std::make_unique<SPlatformClock>()),
      m_urlOpener(&m_recordingUrlOpener),
      m_clipboard(&m_memClipboard),
      m_log(std::make_unique<CStaticLogger>(100)),
      m_background(std::make_unique<detail::SBackgroundWork>()) {
    // With no factory given, the application makes and owns a recording one.
    if (!m_renderFactory) {
        m_ownRenderFactory = std::make_unique<SRecordingRenderFactory>();
        m_renderFactory = m_ownRenderFactory.get();
    }
    {
        std::lock_guard<std::mutex> lock(g_appMutex);
        g_app = this;
    }
    m_loop = std::make_unique<SMessageLoop>(*this, m_clock.get());
    // From here on, SendMessageW and the other global calls reach this loop's core.
    detail::SetCurrentMsgCore(m_loop->Core());
    m_remote = std::make_unique<detail::RemoteWindowServer>(
        m_loop->Core(),
        [this](const detail::RemoteRequest& r) { return detail::RunRemoteRequest(*this, r); });
    // Slot 0 means no slot, and the handle range is left as it is. Slot n gives handles from n <<
    // kHandleSlotShift, spanning 1 << kHandleSlotShift ids, so handles of different processes do
    // not overlap.
    if (const uint32_t slot = m_remote->Slot())
        m_loop->Core()->SetHandleRange(slot << detail::kHandleSlotShift,
                                       1u << detail::kHandleSlotShift);
    registrar.RegisterWindows(m_factories);
    registrar.RegisterSkins(m_factories);
    KitRegisterSystemResources(*m_sysRes);
}

SApplication::~SApplication() {
    // Background pieces are dropped and the running one waited for before anything they use goes.
    // The core is closed and the server removed before the current core is cleared. Deferred
    // windows are freed while the loop still exists.
    m_background->CancelAll();
    m_background->Wait();
    m_loop->Core()->Close();
    m_remote.reset();
    detail::SetCurrentMsgCore(nullptr);
    m_deferred.clear();
    m_loop.reset();
    std::lock_guard<std::mutex> lock(g_appMutex);
    // Cleared only if it still points here, so a later application stays published.
    if (g_app == this)
        g_app = nullptr;
}

void SApplication::RunInBackground(std::function<void()> work, const void* owner) {
    m_background->Run(std::move(work), owner);
}

void SApplication::CancelBackground(const void* owner) {
    m_background->Cancel(owner);
}

void SApplication::RunBackgroundBelowNormal() {
    m_background->RunBelowNormal();
}

bool SApplication::IsUiThread() const {
    return m_loop->Core()->IsUiThread();
}

bool SApplication::RegisterObjFactory(const IObjectFactory& factory, bool replace) {
    return m_factories.RegisterFactory(factory, replace);
}

bool SApplication::UnregisterObjFactory(const SObjectInfo& key) {
    return m_factories.UnregisterFactory(key);
}

std::unique_ptr<SWindow> SApplication::CreateWindowByName(const SStringW& tag) const {
    // An object that is not an SWindow is destroyed by obj and nullptr is returned; release comes
    // before rewrapping so only one owner deletes it.
    std::unique_ptr<SObject> obj = m_factories.CreateObject(SObjectInfo(tag, kObjectWindow));
    if (auto* wnd = dynamic_cast<SWindow*>(obj.get())) {
        obj.release();
        return std::unique_ptr<SWindow>(wnd);
    }
    return nullptr;
}

std::unique_ptr<ISkinObj> SApplication::CreateSkinByName(const SStringW& tag) const {
    std::unique_ptr<SObject> obj = m_factories.CreateObject(SObjectInfo(tag, kObjectSkin));
    if (auto* skin = dynamic_cast<ISkinObj*>(obj.get())) {
        obj.release();
        return std::unique_ptr<ISkinObj>(skin);
    }
    return nullptr;
}

void SApplication::InitXmlNamedID(const SNamedIdEntry* entries, int count, BOOL sorted) {
    m_namedIds.Init(entries, count, sorted);
}

bool SApplication::AddResProvider(IResProvider* provider, LPCWSTR uidef) {
    if (!provider)
        return false;
    // Put at the front so the newest provider wins every lookup.
    m_providers.insert(m_providers.begin(), provider);
    // Without a UI definition the provider is still added and the call succeeds.
    if (!uidef || !*uidef)
        return true;
    pugi::xml_document doc;
    // On failure the provider stays registered; only the UI definition is missing.
    if (!LoadXmlDocment(doc, uidef)) {
        GetLog().Warn(L"UI definition %s not found", uidef);
        return false;
    }
    m_uiDef.Load(doc.document_element());
    return true;
}

bool SApplication::GetResource(const SStringW& key, std::string* out) const {
    SStringW type, name;
    // A "file" key takes the name as a path; ReadAll must return 0 for success.
    if (!SplitResKey(key, &type, &name))
        return false;
    if (type.CompareNoCase(L"file") == 0)
        return plat::fs::ReadAll(plat::fs::Path(name.str()), out) == 0;
    for (IResProvider* p : m_providers)
        if (p->GetRes(type, name, out))
            return true;
    // The kit's own resources are tried only after every provider.
    return m_sysRes->GetRes(type, name, out);
}

bool SApplication::GetBuiltInResource(const SStringW& key, std::string_view* out) const {
    SStringW type, name;
    // File keys have no built-in copy.
    if (!SplitResKey(key, &type, &name) || type.CompareNoCase(L"file") == 0)
        return false;
    // The provider GetResource would read it from.
    for (IResProvider* p : m_providers)
        if (p->HasRes(type, name))
            return p->GetBuiltInRes(type, name, out);
    // Reached only when no provider has the resource. A provider that has it but no built-in copy
    // ends the search above with false.
    return m_sysRes->GetBuiltInRes(type, name, out);
}

bool SApplication::HasResource(const SStringW& key) const {
    SStringW type, name;
    if (!SplitResKey(key, &type, &name))
        return false;
    if (type.CompareNoCase(L"file") == 0)
        return plat::fs::Exists(plat::fs::Path(name.str()), false);
    for (IResProvider* p : m_providers)
        if (p->HasRes(type, name))
            return true;
    return m_sysRes->HasRes(type, name);
}

bool SApplication::LoadXmlDocment(pugi::xml_document& doc, const SStringW& key) const {
    std::string bytes;
    std::string_view text;
    // A built-in copy is parsed in place; otherwise the bytes are read into bytes, which outlives
    // the parse.
    if (!GetBuiltInResource(key, &text)) {
        if (!GetResource(key, &bytes))
            return false;
        text = bytes;
    }
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    // A parse that succeeds but yields no root element still counts as failure.
    return result && doc.document_element();
}

SAutoRefPtr<IBitmap> SApplication::LoadImage(const SStringW& keyIn) const {
    SStringW key = keyIn;
    // Trimmed, so surrounding spaces in a key do not stop a match; the trimmed key is also what
    // the bitmap records.
    key.Trim();
    SStringW type, name;
    if (!SplitResKey(key, &type, &name))
        return SAutoRefPtr<IBitmap>();
    // "ICON_LOGO:32" names an icon resource with a size.
    if (type.CompareNoCase(L"file") != 0) {
        // A name such as "ICON_LOGO:32" becomes "ICON_LOGO", dropping the size. A colon at
        // position 0 or none leaves the name whole, and file names are never cut.
        const int colon = name.Find(L':');
        if (colon > 0)
            name = name.Left(colon);
    }
    IImgDecoderFactory* decoder = m_renderFactory->GetImgDecoderFactory();
    // A PNG is decoded when its pixels are first used; a built-in one is not copied.
    std::string_view builtIn;
    // The lookup uses the cut name, but the bitmap keeps the full key, size included.
    if (GetBuiltInResource(type + L":" + name, &builtIn))
        if (SAutoRefPtr<IBitmap> lazy = SLazyPngBitmap::CreateBuiltIn(builtIn, decoder, key))
            return lazy;
    std::string bytes;
    if (!GetResource(type + L":" + name, &bytes))
        return SAutoRefPtr<IBitmap>();
    if (SAutoRefPtr<IBitmap> lazy = SLazyPngBitmap::Create(std::move(bytes), decoder, key))
        return lazy;
    SAutoRefPtr<SBitmap> bmp;
    if (decoder) {
        bmp = decoder->Decode(bytes);
    } else {
        bmp = DecodePng(bytes);
        if (!bmp)
            bmp = DecodeGifFirstFrameSize(bytes);
    }
    if (!bmp)
        return SAutoRefPtr<IBitmap>();
    bmp->SetSourceKey(key);
    return SAutoRefPtr<IBitmap>(bmp.get());
}

std::vector<SImgFrame> SApplication::LoadImageFrames(const SStringW& keyIn) const {
    SStringW key = keyIn;
    key.Trim();
    std::string bytes;
    if (!GetResource(key, &bytes))
        return {};
    std::vector<SImgFrame> frames;
    if (IImgDecoderFactory* decoder = m_renderFactory->GetImgDecoderFactory()) {
        // The decoder factory gives every frame. Without one, GIF frames are tried and then a PNG
        // as one frame with time 0; anything else yields an empty list.
        frames = decoder->DecodeFrames(bytes);
    } else {
        frames = DecodeGifFrameTimes(bytes);
        if (frames.empty())
            if (SAutoRefPtr<SBitmap> png = DecodePng(bytes))
                frames.push_back(SImgFrame{png, 0});
    }
    for (SImgFrame& f : frames)
        f.bitmap->SetSourceKey(key);
    return frames;
}

SStringW SApplication::GetString(const SStringW& name) const {
    SStringW out;
    // An unknown name gives an empty string.
    m_uiDef.GetString(name, &out);
    return out;
}

std::unique_ptr<IRenderTarget> SApplication::CreateRenderTarget(CSize size) const {
    return m_renderFactory->CreateRenderTarget(size);
}

int SApplication::Run(HWND mainWnd) {
    int code = 0;
    // The loop runs until the main window no longer exists. Then the core is closed so nothing
    // more is delivered, and deferred windows are freed.
    m_loop->RunUntil([this, mainWnd] { return !m_loop->Core()->IsWindow(mainWnd); },
                     SMessageLoop::LoopKind::kMain, nullptr, nullptr, &code);
    m_loop->Core()->Close();
    FreeDeferred();
    return code;
}

LRESULT SApplication::InvokeOnUiThread(const std::function<LRESULT()>& fn) {
    return m_loop->Core()->Invoke(fn);
}

SFakeClock& SApplication::UseFakeClock() {
    // The first call swaps in a fake clock and points the loop at it; later calls return that same
    // clock.
    auto* fake = dynamic_cast<SFakeClock*>(m_clock.get());
    if (!fake) {
        auto clock = std::make_unique<SFakeClock>();
        fake = clock.get();
        m_clock = std::move(clock);
        m_loop->SetClock(fake);
    }
    return *fake;
}

void SApplication::RegisterHost(SHostWnd* host) {
    m_hosts.push_back(host);
}

void SApplication::UnregisterHost(SHostWnd* host) {
    m_hosts.erase(std::remove(m_hosts.begin(), m_hosts.end(), host), m_hosts.end());
    // If the removed host was the active window, no window is active afterwards.
    if (host->m_hWnd && m_hActive == host->m_hWnd)
        m_hActive = 0;
}

SHostWnd* SApplication::GetHost(HWND hwnd) const {
    // Handle 0 never names a host; otherwise the first host with that handle is returned.
    if (!hwnd)
        return nullptr;
    for (SHostWnd* h : m_hosts)
        if (h->m_hWnd == hwnd)
            return h;
    return nullptr;
}

namespace {

// The platform's answer, or the default when it has none.
CRect WorkAreaFrom(DWORD error, const plat::ScreenRect& area) {
    // A platform error or an empty rectangle gives kDefaultWorkArea instead.
    if (error == 0 && area.right > area.left && area.bottom > area.top)
        return CRect(area.left, area.top, area.right, area.bottom);
    return CRect(SApplication::kDefaultWorkArea);
}

}  // namespace

CRect SApplication::GetWorkArea() const {
    // Work areas set on the application take the place of the platform's; the first is the one
    // returned here.
    if (!m_workAreas.empty())
        return m_workAreas.front();
    plat::ScreenRect area;
    return WorkAreaFrom(plat::GetWorkArea(&area), area);
}

CRect SApplication::GetWorkAreaNear(const CRect& rc) const {
    const plat::ScreenRect rect{rc.left, rc.top, rc.right, rc.bottom};
    if (!m_workAreas.empty()) {
        std::vector<plat::ScreenRect> screens;
        for (const CRect& area : m_workAreas)
            screens.push_back(plat::ScreenRect{area.left, area.top, area.right, area.bottom});
        // ScreenIndexNear picks the index in the same order as m_workAreas, so the index maps
        // straight back.
        return m_workAreas[plat::ScreenIndexNear(screens, rect)];
    }
    plat::ScreenRect area;
    return WorkAreaFrom(plat::GetWorkAreaNear(rect, &area), area);
}

CRect SApplication::GetWorkAreaAt(CPoint pt) const {
    if (!m_workAreas.empty())
        return GetWorkAreaNear(CRect(pt.x, pt.y, pt.x, pt.y));  // the point's pixel
    plat::ScreenRect area;
    return WorkAreaFrom(plat::GetWorkAreaAt(pt.x, pt.y, &area), area);
}

uint32_t SApplication::GetHandleSlot() const {
    // Without a server the slot is 0, the same as no slot.
    return m_remote ? m_remote->Slot() : 0;
}

std::vector<SHostWnd*> SApplication::GetHosts() const {
    // A copy, so the caller can walk it while hosts register or unregister.
    return m_hosts;
}

void SApplication::DeferDelete(std::unique_ptr<SWindow> wnd) {
    if (wnd)
        m_deferred.push_back(std::move(wnd));
}

void SApplication::FreeDeferred() {
    while (!m_deferred.empty()) {
        std::vector<std::unique_ptr<SWindow>> batch;
        // Swapping first means destructors that call DeferDelete add to an empty m_deferred rather
        // than the vector being cleared; the loop repeats until none are added.
        batch.swap(m_deferred);
        batch.clear();  // destructors may defer more
    }
}

void SApplication::SetUrlOpener(IUrlOpener* opener) {
    // Passing null brings back the recording opener.
    m_urlOpener = opener ? opener : &m_recordingUrlOpener;
}

void SApplication::OpenLink(const SStringW& href) {
    // A link handler, when set, takes the link instead of the URL opener.
    if (m_linkHandler)
        m_linkHandler(href);
    else
        m_urlOpener->OpenUrl(href);
}

void SApplication::SetClipboard(IClipboard* clipboard) {
    m_clipboard = clipboard ? clipboard : &m_memClipboard;
}

uint64_t SApplication::AddModalHook(SModalInfo::Kind kind, SModalHook hook,
                                    const SStringW& layoutKey) {
    // Ids start at 1 and only grow, so 0 is never returned.
    m_hooks.push_back(Hook{kind, std::move(hook), layoutKey, false, ++m_lastHookId});
    return m_lastHookId;
}

bool SApplication::RemoveModalHook(uint64_t id) {
    const auto it =
        std::find_if(m_hooks.begin(), m_hooks.end(), [id](const Hook& h) { return h.id == id; });
    if (it == m_hooks.end())
        return false;
    m_hooks.erase(it);
    return true;
}

void SApplication::AddFallbackModalHook(SModalInfo::Kind kind, SModalHook hook) {
    m_hooks.push_back(Hook{kind, std::move(hook), L"", true, ++m_lastHookId});
}

bool SApplication::RunModalHook(const SModalInfo& info, INT_PTR* result) {
    // Queued answers first, then a fallback presenter.
    for (const bool fallback : {false, true}) {
        // Pass one tries hooks that are not fallbacks, pass two tries fallbacks; within a pass the
        // earliest added hook wins.
        for (size_t i = 0; i < m_hooks.size(); ++i) {
            const Hook& h = m_hooks[i];
            if (h.kind != info.kind || h.fallback != fallback)
                continue;
            // A hook with a layout key matches only a dialog with that key, compared ignoring
            // case; it never matches a modal with no dialog.
            if (!h.layoutKey.IsEmpty() &&
                (!info.dialog || info.dialog->GetLayoutKey().CompareNoCase(h.layoutKey) != 0))
                continue;
            // The function is moved out and its entry removed before the call, so a nested modal
            // cannot reuse it and may add hooks without invalidating this one.
            SModalHook fn = std::move(m_hooks[i].fn);
            m_hooks.erase(m_hooks.begin() + static_cast<long>(i));
            const INT_PTR r = fn(info);
            // The result is written only when a pointer is given; true means a hook answered.
            if (result)
                *result = r;
            return true;
        }
    }
    return false;
}

}  // namespace SOUI
