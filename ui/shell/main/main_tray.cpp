#include "ui/shell/main/main_tray.h"

namespace {

std::function<bool()>& Probe() {
    static std::function<bool()> probe;
    return probe;
}

}  // namespace

void SetTrayShownProbe(std::function<bool()> probe) {
    Probe() = std::move(probe);
}

bool IsTrayShown() {
    return !Probe() || Probe()();
}

void HideToTray(SOUI::SHostWnd& wnd) {
    wnd.ShowWindow(SW_MINIMIZE);
    if (IsTrayShown())
        wnd.ShowWindow(SW_HIDE);
}
