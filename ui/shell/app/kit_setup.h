// The UI kit as the program sets it up before its first window, in this order: the current
// folder becomes the program folder; the render factory (SDL on a display or offscreen, or
// the headless recording one); the image decoder chosen by name and handed to the render
// factory; the application with the host class "SOUIHOST"; the resource provider with the
// program's resources; the program's control and skin classes; the named-ID table; the UI
// definition "uidef:xml_init"; the translator with "lang_cn"; the tray-icon class; the edit
// menu template "LAYOUT:XML_EDITMENU". While the object lives the controller's waits keep the
// UI thread serving calls sent from workers, and its message boxes and web pages go through
// the kit (on a display, web pages open in the browser). When the test settings ask for it
// (SUI_DRIVER_CHANNEL; on Windows the program folder's settings file), the UI test driver's
// channel listens (kit/sui_driver_channel.h).
//
// Teardown is the entry's: UnregisterGifPlayer at its turn, then the destructor deletes the
// application and releases the translator, the resource provider, the render factory and the
// decoder, in that order.
//
//   CKitSetup kit(KitSetupOptions{});
//   ... windows, kit.App().Run(main) ...
//   kit.UnregisterGifPlayer();
#pragma once

#include <memory>
#include <vector>

#include <pugixml.hpp>

#include "kit/sapplication.h"
#include "kit/simg_decoder.h"
#include "kit/sobj_factory.h"
#include "kit/sres_provider.h"

namespace SOUI {
class SSdlBackend;
class SUiDriverChannel;
}  // namespace SOUI

// The decoder the program always asks for.
constexpr wchar_t kProgramImgDecoder[] = L"imgdecoder-gdip";

struct KitSetupOptions {
    enum class Display {
        kScreen,     // SDL on the display (offscreen when there is none)
        kOffscreen,  // SDL's offscreen driver: windows drawn, none shown (tests, benchmarks)
        kHeadless,   // no SDL: recording render targets (tests)
    };
    Display display = Display::kScreen;
    // The image decoder's component name.
    SOUI::SStringW decoderName = kProgramImgDecoder;
    // Makes the program folder the current folder.
    bool setCurrentDir = true;
    // The QR-code control's factory (registered in its place in the order; null: none).
    const SOUI::IObjectFactory* qrCtrlFactory = nullptr;
    // Resources added after the program's own (tests); null: none.
    const SOUI::SResProviderMem* extraResources = nullptr;
};

class CKitSetup {
public:
    explicit CKitSetup(const KitSetupOptions& options = KitSetupOptions());
    ~CKitSetup();
    CKitSetup(const CKitSetup&) = delete;
    CKitSetup& operator=(const CKitSetup&) = delete;

    SOUI::SApplication& App() { return *m_app; }
    // Null when headless.
    SOUI::SSdlBackend* Sdl() { return m_sdl.get(); }
    // The decoder chosen by name (null: the name matched none).
    SOUI::IImgDecoderFactory* Decoder() const { return m_decoder.get(); }
    // The program's classes registered by this set-up, in order (a class whose key was
    // registered already is not replaced and not listed).
    const std::vector<SOUI::SObjectInfo>& RegisteredClasses() const { return m_registered; }
    // Entries of the named-ID table installed.
    int NamedIdCount() const { return m_namedIdCount; }
    bool TranslatorLoaded() const { return m_translatorLoaded; }
    // The edits' menu template: the "editmenu" element of "LAYOUT:XML_EDITMENU" (null when
    // the resource is missing).
    pugi::xml_node EditMenuTemplate() const;

    // The exit's step: "gifplayer" leaves the class factory.
    void UnregisterGifPlayer();

private:
    void RegisterClass(const SOUI::IObjectFactory& factory);
    void RegisterProgramClasses(const KitSetupOptions& options);
    void InstallNamedIds();
    void LoadTranslator();
    void LoadEditMenu();

    std::unique_ptr<SOUI::SSdlBackend> m_sdl;
    std::unique_ptr<SOUI::IImgDecoderFactory> m_decoder;
    std::unique_ptr<SOUI::SResProviderMem> m_resources;
    std::unique_ptr<SOUI::IUrlOpener> m_browser;
    std::unique_ptr<SOUI::SApplication> m_app;
    // The UI test driver's channel, when the test settings ask for it.
    std::unique_ptr<SOUI::SUiDriverChannel> m_driverChannel;
    std::vector<SOUI::SObjectInfo> m_registered;
    int m_namedIdCount = 0;
    bool m_translatorLoaded = false;
};
