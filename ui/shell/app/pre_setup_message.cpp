#include "ui/shell/app/pre_setup_message.h"

#include "kit/smessage_box.h"

void ShowPreSetupMessage(const wchar_t* text, const wchar_t* caption,
                         KitSetupOptions::Display display) {
    // A kit of its own for the one box, gone with it.
    KitSetupOptions options;
    options.display = display;
    options.setCurrentDir = false;
    CKitSetup kit(options);
    SOUI::SMessageBox(0, text, caption, MB_OK);
}
