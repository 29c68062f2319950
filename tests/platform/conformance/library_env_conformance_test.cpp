// The variables the shipped programs' libraries read leave the environment at their start, in
// every copy a library may read (Windows; Linux programs keep theirs).
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/library_env.h"

namespace {

// Set as a process would inherit it: in the system's block and in the C runtime's copies.
void Set(const std::wstring& name, const std::wstring& value) {
    ASSERT_EQ(::_wputenv_s(name.c_str(), value.c_str()), 0);
    ASSERT_TRUE(::SetEnvironmentVariableW(name.c_str(), value.c_str()));
}

void Remove(const std::wstring& name) {
    ::_wputenv_s(name.c_str(), L"");
    ::SetEnvironmentVariableW(name.c_str(), nullptr);
}

std::string Narrow(const std::wstring& ascii) {
    return std::string(ascii.begin(), ascii.end());
}

// The value each reader sees: the system's block (GetEnvironmentVariableW), the C runtime's
// wide and narrow copies (_wgetenv, getenv: SDL's and FreeType's reads); "-" when absent.
struct Seen {
    std::wstring system;
    std::wstring wide;
    std::string narrow;
};

Seen Read(const std::wstring& name) {
    Seen seen{L"-", L"-", "-"};
    wchar_t value[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(name.c_str(), value, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        seen.system.assign(value, n);
    if (const wchar_t* wide = ::_wgetenv(name.c_str()))
        seen.wide = wide;
    if (const char* narrow = std::getenv(Narrow(name).c_str()))
        seen.narrow = narrow;
    return seen;
}

TEST(LibraryEnvConformance, TheLibrariesVariablesGoOthersStay) {
    struct Case {
        const wchar_t* name;  // as set
        const wchar_t* read;  // as a library asks for it
        bool removed;
    };
    const Case cases[] = {
        {L"SDL_DYNAMIC_API", L"SDL_DYNAMIC_API", true},  // a library SDL would load
        {L"sdl_videodriver", L"SDL_VIDEODRIVER", true},  // names match without regard to case
        {L"Sdl_Video_Offscreen_Save_Frames", L"SDL_VIDEO_OFFSCREEN_SAVE_FRAMES", true},
        {L"SDL_DISPLAY_USABLE_BOUNDS", L"SDL_DISPLAY_USABLE_BOUNDS", true},
        {L"SDL_", L"SDL_", true},
        {L"FREETYPE_PROPERTIES", L"FREETYPE_PROPERTIES", true},
        {L"tz", L"TZ", true},
        // c-ares: search domains, resolver options, host aliases, a hosts file of its own.
        {L"LOCALDOMAIN", L"LOCALDOMAIN", true},
        {L"res_options", L"RES_OPTIONS", true},
        {L"HOSTALIASES", L"HOSTALIASES", true},
        {L"CARES_HOSTS", L"CARES_HOSTS", true},
        // Other names that only resemble them.
        {L"SDLVIDEO", L"SDLVIDEO", false},
        {L"MY_SDL_VIDEODRIVER", L"MY_SDL_VIDEODRIVER", false},
        {L"FREETYPE_PROPERTIES_X", L"FREETYPE_PROPERTIES_X", false},
        {L"TZX", L"TZX", false},
        {L"LOCALDOMAINS", L"LOCALDOMAINS", false},
    };
    const std::wstring value = L"C:\\Users\\Public\\planted.dll";
    for (const Case& c : cases) {
        Set(c.name, value);
        const Seen before = Read(c.read);
        ASSERT_EQ(before.system, value) << Narrow(c.name);
        ASSERT_EQ(before.wide, value) << Narrow(c.name);
        ASSERT_EQ(before.narrow, Narrow(value)) << Narrow(c.name);
    }
    wchar_t path[32768];
    const DWORD pathLength = ::GetEnvironmentVariableW(L"PATH", path, 32768);
    ASSERT_GT(pathLength, 0u);

    plat::ClearLibraryEnvironment();

    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        const Seen after = Read(c.read);
        const std::wstring expected = c.removed ? L"-" : value;
        EXPECT_EQ(after.system, expected);
        EXPECT_EQ(after.wide, expected);
        EXPECT_EQ(after.narrow, Narrow(expected));
        Remove(c.name);
    }
    // Windows' own variables stay.
    wchar_t pathAfter[32768];
    EXPECT_EQ(std::wstring(pathAfter, ::GetEnvironmentVariableW(L"PATH", pathAfter, 32768)),
              std::wstring(path, pathLength));
    EXPECT_NE(std::getenv("SystemRoot"), nullptr);
}

// The system's folder, which c-ares expands in the hosts file's path, is the system's own
// whatever the environment said.
TEST(LibraryEnvConformance, SystemRootIsTheSystemsOwnFolder) {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemWindowsDirectoryW(folder, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::wstring system(folder, length);
    Set(L"SystemRoot", L"C:\\Users\\Public\\root");
    ASSERT_EQ(Read(L"SystemRoot").system, L"C:\\Users\\Public\\root");

    plat::ClearLibraryEnvironment();

    const Seen after = Read(L"SystemRoot");
    EXPECT_EQ(after.system, system);
    EXPECT_EQ(after.wide, system);
    EXPECT_EQ(after.narrow, Narrow(system));
    char expanded[MAX_PATH];
    ASSERT_GT(::ExpandEnvironmentStringsA("%SystemRoot%", expanded, MAX_PATH), 0u);
    EXPECT_EQ(std::string(expanded), Narrow(system));
}

}  // namespace
#endif  // _WIN32
