/*
 * Keeps one CAppInfo per process in a function-local unique_ptr, made on first use. The
 * constructor takes the bitness and program folder from the platform layer and the system version
 * from CFileVersion. DestroyInstance resets the pointer, so a later GetInstance builds a new one.
 */
#include "common/app_info.h"

#include <memory>
#include <string>

#include "common/file_version.h"
#include "platform/fs.h"
#include "platform/sysinfo.h"

namespace {

std::unique_ptr<CAppInfo>& Instance() {
    static std::unique_ptr<CAppInfo> instance;
    return instance;
}

}  // namespace

CAppInfo::CAppInfo() : m_nBitness(GetNativeBitness()), m_strAppDir(GetExeDirectory()) {
    CFileVersion version;
    // When Open fails, the version stays empty.
    if (version.Open(nullptr))
        m_strSystemVersion = version.GetFileVersion();
}

CAppInfo* CAppInfo::GetInstance() {
    std::unique_ptr<CAppInfo>& instance = Instance();
    if (!instance)
        instance.reset(new CAppInfo());
    return instance.get();
}

void CAppInfo::DestroyInstance() {
    Instance().reset();
}

SOUI::SStringW GetExeDirectory() {
    const std::wstring dir = plat::fs::ExeDir();  // keeps its trailing separator
    if (dir.empty())
        return SOUI::SStringW();
    // Drops the last character, the separator, e.g. L"/opt/app/" becomes L"/opt/app".
    return SOUI::SStringW(dir.substr(0, dir.size() - 1));
}

int GetNativeBitness() {
    const plat::WORD arch = plat::NativeProcessorArchitecture();
    return arch == plat::kProcessorArchitectureAmd64 || arch == plat::kProcessorArchitectureIa64
               ? 64
               : 32;
}
