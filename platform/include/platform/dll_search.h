// Where a program's DLLs loaded at run time come from: the system folder only. The program's
// own folder (searched first by default) and the current folder are left out, so a DLL
// planted there never runs in the program, which runs with administrator rights.
#pragma once

namespace plat {

// Limits every later load of a DLL by bare name to the system folder, for the whole process
// (the kit's and the libraries' loads too). The programs call it first thing, before any
// other code of theirs can load a DLL. On a Windows 7 without the search-path update only the
// current folder leaves the search (the program folder's rights protect it there). Nothing
// on Linux.
void LimitDllSearchToSystemFolder();

#ifdef _WIN32
// Loads a DLL of the system folder by its file name, never from another folder; null when
// the system has none (its HMODULE; FreeLibrary releases it).
void* LoadSystemDll(const wchar_t* name);
#endif

}  // namespace plat
