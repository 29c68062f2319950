// The program's own resources, embedded at build time (cmake/ProgramResources.cmake).
//
//   SOUI::SResProviderMem res;
//   BrimlaRegisterProgramResources(res);
//   size_t count = 0;
//   const SOUI::SNamedIdEntry* ids = BrimlaNamedIds(&count);
//   app.InitXmlNamedID(ids, static_cast<int>(count), TRUE);
//   app.AddResProvider(&res, L"uidef:xml_init");
#pragma once

#include <cstddef>

#include "kit/snamed_id.h"
#include "kit/sres_provider.h"

// Adds every resource of the program to the provider: the layouts and menus of ui/ ("LAYOUT:",
// "SMENU:", "SMENUEX:"), the files of res/ ("UIDEF:XML_INIT", "values:string|color|skin",
// "translator:lang_cn", "LAYOUT:XML_EDITMENU") and the images ("PNG:", "IMG:", "ICON:", "GIF:").
void BrimlaRegisterProgramResources(SOUI::SResProviderMem& provider);

// The named-ID table of every layout and menu: sorted by name in UTF-16 code units (install it
// with the sorted flag), "_name_start" 65535, explicit layout ids kept, other names 65536 up.
// Never empty; the table lives for the whole program.
const SOUI::SNamedIdEntry* BrimlaNamedIds(size_t* count);
