// The environment variables the libraries of the shipped programs read. The programs run with
// administrator rights, and any process of the user may set the environment they start with
// (HKCU\Environment, a log-on task started with the user's environment): none of it may reach
// SDL, FreeType, c-ares or the C runtime there.
#pragma once

namespace plat {

// Removes from the process's environment, the system's block and the C runtime's copies alike,
// every variable whose name (without regard to case, as Windows compares names) begins with
// "SDL_" (SDL's hints: its video driver, frame dumps to files, the usable bounds of a screen,
// event logging ...), and FREETYPE_PROPERTIES, TZ, and c-ares's LOCALDOMAIN, RES_OPTIONS,
// HOSTALIASES and CARES_HOSTS. The variables Windows itself needs stay, SystemRoot set to the
// system's own folder (c-ares expands it in the path of the hosts file).
// The programs call it first thing, before any library of theirs runs; the processes they start
// inherit the cleaned environment. Nothing on Linux, where the programs run with the user's own
// rights and the tests choose SDL's driver through the environment.
void ClearLibraryEnvironment();

}  // namespace plat
