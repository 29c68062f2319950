// The latency report of the connection in progress ("pinglog1"): who is connected (user name
// and password, scrambled), from where (province, city and ISP, scrambled), the machine
// identity, the node, the client version and a counter of four-second intervals. The object
// only prepares and holds the report; nothing posts it.
//
//   CLogUploader::GetInstance()->PreparePingLog(name, password, province, city, isp,
//                                               machineId, node.server_ip, nodeId);
//   ... every tenth pass of the monitor: CLogUploader::GetInstance()->Tick();
//   CLogUploader::DestroyInstance();  // controller teardown
//
// Every scrambled field is a three-digit salt followed by hexadecimal digits; the five fields
// of one report share the salt, and reports prepared within the same second get the same one.
#pragma once

#include <string>

#include "kit/sstring.h"

class CLogUploader {
public:
    // The instance, made on first use.
    static CLogUploader* GetInstance();
    // Deletes the instance (the controller's teardown); the next GetInstance makes a new one.
    static void DestroyInstance();

    CLogUploader() = default;
    CLogUploader(const CLogUploader&) = delete;
    CLogUploader& operator=(const CLogUploader&) = delete;

    // Fills the report, replacing every field of the previous one. Names and the password go
    // out in the OEM code page, the location texts as UTF-8, both scrambled with the log key.
    void PreparePingLog(SOUI::SStringW userName, SOUI::SStringW password, std::wstring province,
                        std::wstring city, std::wstring isp, SOUI::SStringW machineId,
                        std::wstring serverAddress, int nodeId);

    // Counts one interval when the report names a server: 1, else 0 (nothing changes).
    int Tick();

    SOUI::SStringW targetUrl;
    std::string user;
    std::string password;
    std::string province;
    std::string city;
    std::string isp;
    std::string machineId;
    std::string serverAddress;
    int nodeId = 0;
    std::string appVersion;
    int ticks = 0;
    SOUI::SStringA scratch;
};

// The salt of a report prepared at the given time (seconds): "%03d" of a value 0 to 998.
std::string LogSaltForTime(long long seconds);

// UTF-8 form of a NUL-terminated wide text ("" for a null pointer).
std::string WideToUtf8(const wchar_t* text);
