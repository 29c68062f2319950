/*
 * Keeps one report object per process, made on first use under a mutex, and fills it.
 * PreparePingLog takes a salt from the current second and scrambles the five identity and location
 * fields with the log key and that salt. It then stores the plain machine id, server, node,
 * version and target URL, and restarts the counter. Tick counts only while a server address is
 * set. A pointer from GetInstance must not be used after DestroyInstance, which deletes the object
 * it points to.
 */
#include "service/log_uploader.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <random>

#include "common/app_version.h"
#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "common/text_convert.h"
#include "platform/text.h"
#include "service/api_urls.h"

namespace {

constexpr wchar_t kPingLogType[] = L"pinglog1";

// Only GetInstance and DestroyInstance take this lock; the report's fields are read and written
// without it.
std::mutex g_uploaderMutex;
std::unique_ptr<CLogUploader> g_pLogUploader;

}  // namespace

CLogUploader* CLogUploader::GetInstance() {
    std::lock_guard<std::mutex> lock(g_uploaderMutex);
    if (!g_pLogUploader) {
        g_pLogUploader = std::make_unique<CLogUploader>();
    }
    return g_pLogUploader.get();
}

void CLogUploader::DestroyInstance() {
    std::lock_guard<std::mutex> lock(g_uploaderMutex);
    g_pLogUploader.reset();
}

// The engine is seeded with the seconds and its first output is taken modulo 999, so the salt is 0
// to 998 printed with three digits. For example, an output of 7 gives "007", and two calls with
// the same seconds give the same salt.
std::string LogSaltForTime(long long seconds) {
    // A generator of its own, seeded with the time: the process-wide rand() stays untouched.
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(seconds));
    char salt[8] = {};
    // Eight bytes hold the three digits and the terminator.
    std::snprintf(salt, sizeof(salt), "%03d", static_cast<int>(generator() % 999));
    return salt;
}

std::string WideToUtf8(const wchar_t* text) {
    if (text == nullptr) {
        return std::string();
    }
    return plat::WideToUtf8(std::wstring_view(text));
}

void CLogUploader::PreparePingLog(SOUI::SStringW userName, SOUI::SStringW passwordText,
                                  std::wstring provinceText, std::wstring cityText,
                                  std::wstring ispText, SOUI::SStringW machineIdText,
                                  std::wstring serverAddressText, int nodeIdValue) {
    const std::string salt = LogSaltForTime(static_cast<long long>(std::time(nullptr)));
    const std::string key = LogKey();

    // All five scrambled fields share the one salt computed above.
    user = XorHexEncodeSalted(key, WideToAnsi(userName.str()), salt);
    password = XorHexEncodeSalted(key, WideToAnsi(passwordText.str()), salt);
    province = XorHexEncodeSalted(key, WideToUtf8(provinceText.c_str()), salt);
    city = XorHexEncodeSalted(key, WideToUtf8(cityText.c_str()), salt);
    isp = XorHexEncodeSalted(key, WideToUtf8(ispText.c_str()), salt);

    machineId = WideToAnsi(machineIdText.str());
    serverAddress = WideToAnsi(serverAddressText);
    nodeId = nodeIdValue;
    appVersion = WideToAnsi(GetAppVersionText().str());
    // The log type is appended to the endpoint URL.
    targetUrl = GetLogEndpointUrl() + kPingLogType;
    // A new report starts with no counted intervals and an empty scratch text.
    ticks = 0;
    scratch.Empty();
}

int CLogUploader::Tick() {
    // A report without a server address counts nothing.
    if (serverAddress.empty()) {
        return 0;
    }
    ++ticks;
    return 1;
}
