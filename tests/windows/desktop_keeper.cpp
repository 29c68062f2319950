// Holds Wine's desktop for a whole test run (tests/windows/wine_desktop.sh, keep_desktop): a
// user of the desktop until it is killed.
#include <windows.h>

#include <cstdio>

int main() {
    // Asking for the desktop's window connects this process to the desktop: a user of it.
    if (GetDesktopWindow() == nullptr) {
        std::fprintf(stderr, "desktop_keeper: no desktop (error %lu)\n", GetLastError());
        return 1;
    }
    Sleep(INFINITE);
    return 0;
}
