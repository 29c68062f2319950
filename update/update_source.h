// Where the update comes from: the list addresses, the file addresses and the trust for them.
// Every update download goes over HTTPS with the server's certificate verified against the
// CA file of service.ini ([UPDATE] CA_FILE; relative to the program folder) or, without one,
// against the system's trust store.
#pragma once

#include <cstdint>
#include <string>

#include "kit/sstring.h"
#include "platform/inet.h"

constexpr wchar_t kUpdateAgent[] = L"BRIMLA";
constexpr wchar_t kUpdateListPath[] = L"/autoupdate.xml";

// Bounds of the update's transfers and unpacking, beside the download layer's connect and
// silence time-outs (platform/inet.h). The update list is an XML line per file: 1 MiB holds
// thousands. The list declares no sizes, so a file is bounded by the length its reply
// declares, which must stay under 256 MiB (no file of the program comes near) and under what
// is left of 1 GiB for the whole update; what an archive unpacks is bounded by its item's
// declared size and the same two figures. Deadlines (scaled, never under the network floor):
// one minute for the list, half an hour for all the files with their retries.
constexpr uint64_t kUpdateListMaxBytes = uint64_t{1} << 20;
constexpr plat::DWORD kUpdateListDeadlineMs = 60 * 1000;
constexpr uint64_t kUpdateFileMaxBytes = uint64_t{256} << 20;
constexpr uint64_t kUpdateTotalMaxBytes = uint64_t{1} << 30;
constexpr plat::DWORD kUpdateDownloadDeadlineMs = 30 * 60 * 1000;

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
