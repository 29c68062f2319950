// SApplication: the kit's process-wide object, built on the UI thread.
//
// Set-up as the program does it:
//   SResProviderMem res;  RegisterMyResources(res);      // generated, see sres_provider.h
//   SApplication app(&renderFactory, L"SOUIHOST");       // built-in classes registered
//   app.RegisterObjFactory(TplSObjectFactory<SButtonEx>(), false);
//   app.InitXmlNamedID(entries, count, TRUE);
//   app.AddResProvider(&res, L"uidef:xml_init");
//   ... SNotifyCenter, dialogs, app.Run(mainWnd)
//
// The application does not own the render factory or the resource providers;
// they must outlive it. It owns the class factory, the UI definition, the
// named-ID table, the translator and the message loop.
//
// Platform seams that do not exist in the platform layer yet live here as small
// interfaces with headless defaults: the URL opener (http:// and https:// only),
// the clipboard, the tray, the screen's work area.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "kit/render.h"
#include "kit/sclipboard.h"
#include "kit/simg_decoder.h"
#include "kit/smessage_loop.h"
#include "kit/snamed_id.h"
#include "kit/sobj_factory.h"
#include "kit/sres_provider.h"
#include "kit/sricheditmenu.h"
#include "kit/stranslator.h"
#include "kit/stray.h"
#include "kit/suidef.h"
#include "kit/surl_opener.h"
#include "platform/logger.h"

namespace SOUI {

class SWindow;
class SHostWnd;
class SHostDialog;
class IImgDecoderFactory;
struct SMenuItemInfo;
class SMessageLoop;
namespace detail {
class RemoteWindowServer;
class SBackgroundWork;
}  // namespace detail

// What a modal loop is running, for the hooks of tests (see SUiDriver).
struct SModalInfo {
    enum Kind { kDialog, kMenu, kMessageBox };
    Kind kind = kDialog;
    SHostDialog* dialog = nullptr;                     // kDialog and kMessageBox
    const std::vector<SMenuItemInfo>* menu = nullptr;  // kMenu
    SStringW text;                                     // kMessageBox
    SStringW caption;                                  // kMessageBox
    UINT type = 0;                                     // kMessageBox
};

// A hook answers a modal loop when it first goes idle. It returns the result
// for menus (the chosen id, 0 to dismiss) and message boxes (the button id); a
// dialog hook acts on the dialog itself (clicks, EndDialog) and returns 0.
using SModalHook = std::function<INT_PTR(const SModalInfo&)>;

class SApplication {
public:
    // renderFactory may be null: headless recording targets are used.
    explicit SApplication(IRenderFactory* renderFactory = nullptr,
                          LPCWSTR hostClassName = L"SOUIHOST",
                          const SObjectDefaultRegister& registrar = SObjectDefaultRegister());
    ~SApplication();
    SApplication(const SApplication&) = delete;
    SApplication& operator=(const SApplication&) = delete;

    static SApplication& getSingleton() { return *getSingletonPtr(); }
    static SApplication* getSingletonPtr();

    bool IsUiThread() const;

    // --- classes ---
    bool RegisterObjFactory(const IObjectFactory& factory, bool replace = false);
    bool UnregisterObjFactory(const SObjectInfo& key);
    SObjectFactoryMgr& GetObjFactoryMgr() { return m_factories; }
    std::unique_ptr<SWindow> CreateWindowByName(const SStringW& tag) const;
    std::unique_ptr<ISkinObj> CreateSkinByName(const SStringW& tag) const;

    // --- named ids ---
    void InitXmlNamedID(const SNamedIdEntry* entries, int count, BOOL sorted);
    int Name2ID(const SStringW& name) const { return m_namedIds.Name2ID(name); }
    const SNamedID& GetNamedID() const { return m_namedIds; }

    // --- resources ---
    // Adds a provider (searched before the earlier ones, and before the kit's
    // own) and loads the UI definition named by uidef ("uidef:xml_init"; empty
    // or null: none).
    bool AddResProvider(IResProvider* provider, LPCWSTR uidef = L"uidef:xml_init");
    // The bytes of a resource "TYPE:name" ("file:<path>" reads a file).
    bool GetResource(const SStringW& key, std::string* out) const;
    // The same without a copy, when the resource found is built into the program.
    bool GetBuiltInResource(const SStringW& key, std::string_view* out) const;
    bool HasResource(const SStringW& key) const;
    // Parses an XML resource; false when missing or malformed.
    bool LoadXmlDocment(pugi::xml_document& doc, const SStringW& key) const;
    // Loads and decodes an image resource ("PNG:name", "IMG:name", "ICON:name:32",
    // "file:path"); null when missing or undecodable.
    SAutoRefPtr<IBitmap> LoadImage(const SStringW& key) const;
    // Every frame of an image resource (a GIF's frames; one for a still image);
    // empty when missing or undecodable.
    std::vector<SImgFrame> LoadImageFrames(const SStringW& key) const;
    SUiDef& GetUiDef() { return m_uiDef; }
    const SUiDef& GetUiDef() const { return m_uiDef; }
    ISkinObj* GetSkin(const SStringW& name) const { return m_uiDef.GetSkin(name); }
    // The string-table entry (thread-safe once set-up is over); "" when missing.
    SStringW GetString(const SStringW& name) const;
    STranslatorMgr& GetTranslator() { return m_translator; }
    const SResProviderMem& GetSystemResources() const { return *m_sysRes; }

    // --- rendering ---
    IRenderFactory* GetRenderFactory() const { return m_renderFactory; }
    std::unique_ptr<IRenderTarget> CreateRenderTarget(CSize size) const;

    // --- message loop ---
    // Runs until the main window is destroyed or WM_QUIT arrives; returns the
    // quit code (0 after the main window's destruction). The message system is
    // closed afterwards: later sends from other threads return 0 at once.
    int Run(HWND mainWnd);
    SMessageLoop& GetMsgLoop() { return *m_loop; }
    IKitClock& GetClock() { return *m_clock; }
    // Replaces the clock by a fake one that only moves when advanced (tests);
    // call it before any timer is set.
    SFakeClock& UseFakeClock();

    // --- windows ---
    SHostWnd* GetHost(HWND hwnd) const;
    // The number other processes find this process's windows by (the top bits
    // of its handles); 0 when they cannot reach them.
    uint32_t GetHandleSlot() const;
    std::vector<SHostWnd*> GetHosts() const;
    HWND GetActiveWindow() const { return m_hActive; }
    void SetActiveWindow(HWND hwnd) { m_hActive = hwnd; }
    // Keeps a detached window tree until no message is being handled.
    void DeferDelete(std::unique_ptr<SWindow> wnd);
    // Runs the kit's own work off the UI thread (a window's images decoded beside its set-up),
    // one piece after another in the order given; the application waits for the piece running
    // before it goes and drops those that wait.
    void RunInBackground(std::function<void()> work, const void* owner = nullptr);
    // Drops the owner's pieces that have not started.
    void CancelBackground(const void* owner);
    // The pieces that start from now on yield to the other threads; until then (the start, up
    // to the first window on the screen) they run at normal priority.
    void RunBackgroundBelowNormal();

    // --- screen, hooks and platform seams ---
    // The primary screen's work area: the platform's (plat::GetWorkArea: the display's
    // while the SDL backend is attached to one), or the one fixed by SetWorkArea.
    CRect GetWorkArea() const;
    // The work area of the screen a window with this rectangle is on (the one holding most of
    // it, else the nearest), or the fixed one.
    CRect GetWorkAreaNear(const CRect& rc) const;
    // The work area of the screen under the point (the nearest one), or the fixed one.
    CRect GetWorkAreaAt(CPoint pt) const;
    // Fixes the work area (tests): one screen; the platform's are no longer asked.
    void SetWorkArea(const CRect& rc) { m_workAreas = {rc}; }
    // Fixes the screens (tests): their work areas, each the whole of its screen, the primary
    // first; a window is on the one chosen as plat::ScreenIndexNear chooses.
    void SetWorkAreas(std::vector<CRect> areas) { m_workAreas = std::move(areas); }
    // When the platform has none to give.
    static constexpr RECT kDefaultWorkArea{0, 0, 1920, 1040};
    IUrlOpener& GetUrlOpener() { return *m_urlOpener; }
    // Replaces the URL opener (null: back to the recording one).
    void SetUrlOpener(IUrlOpener* opener);
    SRecordingUrlOpener& GetRecordingUrlOpener() { return m_recordingUrlOpener; }
    // Where a link of a layout (SLink's "href") goes: the program's handler, else the URL
    // opener. An empty handler goes back to the opener.
    using LinkHandler = std::function<void(const SStringW& href)>;
    void SetLinkHandler(LinkHandler handler) { m_linkHandler = std::move(handler); }
    void OpenLink(const SStringW& href);
    IClipboard& GetClipboard() { return *m_clipboard; }
    void SetClipboard(IClipboard* clipboard);
    SMemClipboard& GetMemClipboard() { return m_memClipboard; }
    STrayHost& GetTray() { return m_tray; }
    SRicheditMenuDef& GetRicheditMenuDef() { return m_richeditMenu; }

    // Hooks run in order: a modal loop takes the first hook of its kind. Returns the hook's id.
    uint64_t AddModalHook(SModalInfo::Kind kind, SModalHook hook, const SStringW& layoutKey = L"");
    // Removes a hook that no loop took (a loop that ended before it went idle leaves its hook
    // to the next one); false when it ran already.
    bool RemoveModalHook(uint64_t id);
    // A hook that a loop takes only when no hook added by AddModalHook matches (a display's
    // own presenter: answers that a test queued come first).
    void AddFallbackModalHook(SModalInfo::Kind kind, SModalHook hook);
    size_t PendingModalHooks() const { return m_hooks.size(); }
    // With a limit (real milliseconds, 0 = none), a modal loop that nobody
    // answers for that long is dismissed (cancel) and counted.
    void SetModalWatchdog(DWORD realMs) { m_watchdogMs = realMs; }
    int GetModalTimeouts() const { return m_modalTimeouts; }
    // Message boxes shown so far: caption and text.
    const std::vector<std::pair<SStringW, SStringW>>& GetMessageBoxLog() const {
        return m_msgBoxLog;
    }

    ILogger& GetLog() { return **m_log; }

    // Runs fn on the UI thread: at once there, else by a call sent to the UI
    // thread (0 when the message loop is closed).
    LRESULT InvokeOnUiThread(const std::function<LRESULT()>& fn);

    // --- used by the kit's loops and windows ---
    void RegisterHost(SHostWnd* host);
    void UnregisterHost(SHostWnd* host);
    // Runs the first matching hook for a modal loop that went idle; true when one ran.
    bool RunModalHook(const SModalInfo& info, INT_PTR* result);
    void OnModalTimeout() { ++m_modalTimeouts; }
    DWORD GetModalWatchdog() const { return m_watchdogMs; }
    void LogMessageBox(const SStringW& caption, const SStringW& text) {
        m_msgBoxLog.emplace_back(caption, text);
    }
    void FreeDeferred();

private:
    struct Hook {
        SModalInfo::Kind kind;
        SModalHook fn;
        SStringW layoutKey;
        bool fallback = false;
        uint64_t id = 0;
    };

    IRenderFactory* m_renderFactory;
    std::unique_ptr<IRenderFactory> m_ownRenderFactory;
    SStringW m_hostClassName;
    SObjectFactoryMgr m_factories;
    SNamedID m_namedIds;
    SUiDef m_uiDef;
    STranslatorMgr m_translator;
    std::unique_ptr<SResProviderMem> m_sysRes;
    std::vector<IResProvider*> m_providers;
    std::unique_ptr<IKitClock> m_clock;
    std::unique_ptr<SMessageLoop> m_loop;
    std::vector<SHostWnd*> m_hosts;
    HWND m_hActive = 0;
    std::vector<std::unique_ptr<SWindow>> m_deferred;
    std::vector<CRect> m_workAreas;  // fixed by SetWorkArea(s)
    SRecordingUrlOpener m_recordingUrlOpener;
    IUrlOpener* m_urlOpener;
    LinkHandler m_linkHandler;
    SMemClipboard m_memClipboard;
    IClipboard* m_clipboard;
    STrayHost m_tray;
    SRicheditMenuDef m_richeditMenu;
    std::vector<Hook> m_hooks;
    uint64_t m_lastHookId = 0;
    DWORD m_watchdogMs = 0;
    int m_modalTimeouts = 0;
    std::vector<std::pair<SStringW, SStringW>> m_msgBoxLog;
    std::unique_ptr<CStaticLogger> m_log;
    std::unique_ptr<detail::RemoteWindowServer> m_remote;
    std::unique_ptr<detail::SBackgroundWork> m_background;
};

}  // namespace SOUI
