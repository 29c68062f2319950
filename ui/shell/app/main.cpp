// The program: the entry with the windows that exist so far.
#include "ui/shell/app/app_entry.h"

int WinMain(void* /*instance*/, void* /*prevInstance*/, char* /*cmdLine*/, int /*showCmd*/) {
    AppWindows windows;
    return RunApp(windows);
}

int main() {
    return WinMain(nullptr, nullptr, nullptr, 1);
}
