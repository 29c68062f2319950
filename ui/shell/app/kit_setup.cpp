/*
 * Builds the kit's objects in dependency order: render factory, then decoder, then application,
 * then resources, classes and definitions. Each helper registers into m_app and records what the
 * getters report. The constructor also points the controller's wait, message-box and web-page
 * hooks at the kit. The destructor clears those hooks first, then releases the members in an order
 * where nothing outlives what it was given.
 */
#include "ui/shell/app/kit_setup.h"

#include "common/app_info.h"
#include "core/open_url.h"
#include "core/ui_hooks.h"
#include "kit/sbuttons.h"
#include "kit/sdl/ssdl_backend.h"
#include "kit/sedit.h"
#include "kit/slist_view.h"
#include "kit/smessage_box.h"
#include "kit/smessage_loop.h"
#include "kit/splaceholders.h"
#include "kit/sricheditmenu.h"
#include "kit/sshell_notify_icon.h"
#include "kit/sskin.h"
#include "kit/sstatics.h"
#include "kit/sui_driver_channel.h"
#include "platform/fs.h"

#include "res/program_resources.h"
#include "ui/shell/boxes/url_box.h"
#include "ui/shell/controls/button_ex.h"
#include "ui/shell/controls/gs_anim_button.h"
#include "ui/shell/controls/gs_skin_img_list.h"
#include "ui/shell/controls/gs_tab_ctrl.h"

using SOUI::SStringW;
using SOUI::TplSObjectFactory;

CKitSetup::CKitSetup(const KitSetupOptions& options) {
    if (options.setCurrentDir)
        plat::fs::SetCurrentDir(plat::fs::Path(GetExeDirectory().c_str()));

    SOUI::IRenderFactory* renderFactory = nullptr;
    // Headless skips SDL entirely, so renderFactory stays null and the application is built
    // without one.
    if (options.display != KitSetupOptions::Display::kHeadless) {
        SOUI::SSdlOptions sdlOptions;
        if (options.display == KitSetupOptions::Display::kOffscreen)
            sdlOptions.videoDriver = "offscreen";
        // The sizes the login dialog, the first window, draws beside the default one.
        for (const int size : {13, 14, 16}) {
            SOUI::SFontDesc font;
            font.size = size;
            sdlOptions.fontSizes.push_back(font);
        }
        m_sdl = std::make_unique<SOUI::SSdlBackend>(sdlOptions);
        // If SDL fails to start, the backend is dropped, and the set-up continues exactly as in
        // headless mode: no Attach, no browser opener.
        if (m_sdl->IsOk())
            renderFactory = m_sdl->GetRenderFactory();
        else
            m_sdl.reset();
    }

    // The decoder is created in every mode, but it is handed to a render factory only when one
    // exists.
    m_decoder = SOUI::CreateImgDecoderFactory(options.decoderName);
    if (renderFactory)
        renderFactory->SetImgDecoderFactory(m_decoder.get());

    m_app = std::make_unique<SOUI::SApplication>(renderFactory, L"SOUIHOST",
                                                 SOUI::SObjectDefaultRegister());
    if (m_sdl) {
        m_sdl->Attach(*m_app);
        // On a display web pages open in the browser (offscreen they are only recorded); a page
        // the desktop's shell did not take (in time) shows in the address box.
        if (m_sdl->HasDisplay()) {
            m_browser = std::make_unique<SOUI::SShellUrlOpener>(ShowUnopenedUrl);
            m_app->SetUrlOpener(m_browser.get());
        }
    }

    m_resources = std::make_unique<SOUI::SResProviderMem>();
    BrimlaRegisterProgramResources(*m_resources);

    RegisterProgramClasses(options);
    InstallNamedIds();
    m_app->AddResProvider(m_resources.get(), L"uidef:xml_init");
    if (options.extraResources)
        m_app->AddResProvider(const_cast<SOUI::SResProviderMem*>(options.extraResources), L"");
    LoadTranslator();
    // Registered outside RegisterProgramClasses, so the tray-icon class is listed in m_registered
    // after the program's own classes.
    RegisterClass(TplSObjectFactory<SOUI::SShellNotifyIcon>());
    LoadEditMenu();

    // What the controller asks of the window layer: its waits on the UI thread keep serving
    // the calls workers send to it, its message boxes and web pages go through the kit, and a
    // page the browser could not be opened with is shown in the address box.
    SetCoreWaitHandler([](const plat::WaitHandle& handle, plat::DWORD ms) {
        return SOUI::WaitWithPump(handle, ms);
    });
    SetCoreMessageBoxHandler([](const SStringW& text, const SStringW& caption, unsigned type) {
        return SOUI::SMessageBox(0, text.c_str(), caption.c_str(), type);
    });
    SetCoreUrlHandler(
        [app = m_app.get()](const SStringW& url) { return app->GetUrlOpener().Open(url); });
    SetCoreUrlBoxHandler([app = m_app.get()](const SStringW& url) {
        app->InvokeOnUiThread([app, &url]() -> LRESULT {
            CUrlBox box(url);
            box.DoModal(app->GetActiveWindow());
            return 0;
        });
    });
    // The links of the layouts open as the controller opens pages.
    m_app->SetLinkHandler([](const SStringW& href) { OpenUrl(href); });

    // Started last, after every hook is set. It gets a null backend when SDL is absent.
    m_driverChannel = SOUI::SUiDriverChannel::StartFromSettings(*m_app, m_sdl.get());
}

CKitSetup::~CKitSetup() {
    // The hooks' lambdas hold m_app's raw pointer, so they are cleared before the application
    // goes.
    SetCoreWaitHandler(nullptr);
    SetCoreMessageBoxHandler(nullptr);
    SetCoreUrlHandler(nullptr);
    SetCoreUrlBoxHandler(nullptr);
    m_driverChannel.reset();
    if (m_sdl)
        m_sdl->Detach();
    m_app.reset();
    // The application holds this opener through SetUrlOpener, so the opener is released only after
    // the application.
    m_browser.reset();
    m_resources.reset();
    m_sdl.reset();
    m_decoder.reset();
}

void CKitSetup::RegisterClass(const SOUI::IObjectFactory& factory) {
    // RegisterObjFactory is told not to replace existing registrations, so a refused class is not
    // recorded.
    if (m_app->RegisterObjFactory(factory, false))
        m_registered.push_back(factory.GetObjectInfo());
}

void CKitSetup::RegisterProgramClasses(const KitSetupOptions& options) {
    RegisterClass(TplSObjectFactory<SOUI::SSkinGif>());
    RegisterClass(TplSObjectFactory<SOUI::SGifPlayer>());
    RegisterClass(TplSObjectFactory<SOUI::SRadioBox2>());
    RegisterClass(TplSObjectFactory<SOUI::SCheckBox2>());
    RegisterClass(TplSObjectFactory<SOUI::SSkinVScrollbar>());
    RegisterClass(TplSObjectFactory<SButtonEx>());
    RegisterClass(TplSObjectFactory<SOUI::SRadioGroup>());
    RegisterClass(TplSObjectFactory<SOUI::SImgCanvas>());
    RegisterClass(TplSObjectFactory<SOUI::SToggleEx>());
    RegisterClass(TplSObjectFactory<SOUI::SMutexToggle>());
    RegisterClass(TplSObjectFactory<SOUI::SItemEx>());
    RegisterClass(TplSObjectFactory<SOUI::SToolbox>());
    RegisterClass(TplSObjectFactory<SOUI::SStars>());
    RegisterClass(TplSObjectFactory<SOUI::SEditEx>());
    RegisterClass(TplSObjectFactory<SOUI::SWndCanvas>());
    RegisterClass(TplSObjectFactory<SOUI::SScrollText>());
    RegisterClass(TplSObjectFactory<SOUI::SIECtrl>());
    RegisterClass(TplSObjectFactory<SOUI::SLink>());
    RegisterClass(TplSObjectFactory<GSSkinImgList>());
    RegisterClass(TplSObjectFactory<GSAnimButton>());
    RegisterClass(TplSObjectFactory<GSTabCtrl>());
    if (options.qrCtrlFactory)
        RegisterClass(*options.qrCtrlFactory);
}

void CKitSetup::InstallNamedIds() {
    size_t count = 0;
    const SOUI::SNamedIdEntry* entries = BrimlaNamedIds(&count);
    m_app->InitXmlNamedID(entries, static_cast<int>(count), TRUE);
    m_namedIdCount = static_cast<int>(count);
}

void CKitSetup::LoadTranslator() {
    pugi::xml_document doc;
    // A missing "translator:lang_cn" or an unreadable "language" element leaves the kit
    // untranslated, and TranslatorLoaded stays false without any error.
    if (!m_app->LoadXmlDocment(doc, L"translator:lang_cn"))
        return;
    std::unique_ptr<SOUI::SLang> lang = m_app->GetTranslator().CreateLang();
    if (!lang->Load(doc.child("language")))
        return;
    m_app->GetTranslator().InstallLang(std::move(lang));
    m_translatorLoaded = true;
}

void CKitSetup::LoadEditMenu() {
    pugi::xml_document doc;
    if (!m_app->LoadXmlDocment(doc, L"LAYOUT:XML_EDITMENU"))
        return;
    const pugi::xml_node menu = doc.child("editmenu");
    // Without an "editmenu" element, the template already held by SRicheditMenuDef stays.
    if (menu)
        SOUI::SRicheditMenuDef::getSingleton().SetMenuTemplate(menu);
}

pugi::xml_node CKitSetup::EditMenuTemplate() const {
    return SOUI::SRicheditMenuDef::getSingleton().GetMenuTemplate();
}

void CKitSetup::UnregisterGifPlayer() {
    // The key names the SGifPlayer class registered in RegisterProgramClasses.
    m_app->UnregisterObjFactory(SOUI::SObjectInfo(L"gifplayer", SOUI::kObjectWindow));
}
