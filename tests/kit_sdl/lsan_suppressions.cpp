// On a display SDL talks to D-Bus (input methods, screen saver); libdbus keeps
// a cache that SDL 2.26 never releases. Not ours to free: leave it out of
// LeakSanitizer's report in this test binary.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
