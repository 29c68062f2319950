// Where the update comes from: the list addresses, the file addresses and the trust for them.
// Every update download goes over HTTPS with the server's certificate verified against the
// CA file of service.ini ([UPDATE] CA_FILE; relative to the program folder) or, without one,
// against the system's trust store.
#pragma once

#include <string>

#include "kit/sstring.h"
#include "platform/inet.h"

constexpr wchar_t kUpdateAgent[] = L"BRIMLA";
constexpr wchar_t kUpdateListPath[] = L"/autoupdate.xml";

// The list address of a host setting: "https://" + host + "/autoupdate.xml"; a setting that
// already names a scheme keeps it (a plain http:// address is then refused by the download).
SOUI::SStringW UpdateListUrl(const std::wstring& hostSetting);

// The CA file in force as a full path; empty for the system store.
std::wstring UpdateCaFile();

// Opens a download session for the update (agent "BRIMLA", the update's CA file).
plat::DWORD OpenUpdateSession(plat::inet::Session* session);

// The address of a listed file: the base followed by the path, its parts percent-encoded
// (UTF-8) and joined with '/'.
std::wstring UpdateFileUrl(const std::wstring& baseUrl, const std::wstring& path);

// True for an https:// address.
bool IsHttpsUrl(const std::wstring& url);
