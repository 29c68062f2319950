// The program's own version.
//
// The program file carries it as a version resource, the way a Windows program carries its
// VERSIONINFO: a VS_FIXEDFILEINFO record followed by the version text, compiled into the
// section ".brimla_version" of the executable (readelf -x .brimla_version <program> shows it).
#pragma once

#include "common/file_version.h"
#include "kit/sstring.h"

struct AppVersionResource {
    VS_FIXEDFILEINFO fixed;
    char text[24];  // the project version, e.g. "1.0.3.0", NUL-terminated
};

// The record compiled into the program file.
const AppVersionResource& GetAppVersionResource();

// The version text: the project version, also the kit string "ver".
SOUI::SStringW GetAppVersionText();
