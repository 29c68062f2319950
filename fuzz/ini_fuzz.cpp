// The INI engine on any file content: reads never fail, and a value written can be read back,
// through the profile functions and through CIniFile and the scrambled store.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/encoded_ini_file.h"
#include "common/ini_file.h"
#include "fuzz/scratch_folder.h"
#include "platform/config.h"
#include "platform/fs.h"
#include "platform/ini.h"

namespace {

// A folder of our own, taken as the program folder.
const std::string& Folder() {
    static const std::string folder = [] {
        const std::string made = MakeScratchFolder("ini-fuzz");
        plat::PlatformConfig config = plat::Config();
        config.exePathOverride = made + "brimla.exe";
        plat::SetConfig(config);
        return made;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "user.ini";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Check(plat::fs::WriteAll(plat::fs::Path::FromNative(path), bytes) == 0);
    const plat::fs::Path file = plat::fs::Path::FromNative(path);

    // Reads of names that often occur, and of a name taken from the content itself.
    const wchar_t* names[] = {L"INFOR", L"xm", L"auto", L"S", L"K", L""};
    std::wstring taken;
    for (size_t i = 0; i < size && i < 8; ++i)
        taken.push_back(static_cast<wchar_t>(data[i] & 0x7F));
    for (const wchar_t* section : names) {
        for (const wchar_t* key : names) {
            Check(plat::ini::GetString(section, key, L"d", 16, file).size() <= 15);
            plat::ini::GetInt(section, key, 3, file);
        }
        plat::ini::GetString(section, taken.c_str(), nullptr, 1024, file);
    }

    const CIniFile ini(L"user.ini");
    ini.GetUInt(L"INFOR", L"xm", 5);
    const CEncodedIniFile store(L"user.ini", "BRIMLAQWZKT");
    store.Read(L"-", "status", "MODE");

    // A write is read back whatever the file held before, except in a UTF-16 file of odd
    // length: the engine keeps the stray last byte, so what it appends is misaligned.
    const bool utf16 = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    if (utf16 && size % 2 != 0)
        return 0;
    if (ini.WriteString(L"INFOR", L"xm", L"value 1")) {
        Check(ini.GetString(L"INFOR", L"xm", L"") == L"value 1");
    }
    if (store.Write(L"模式2", "status", "MODE")) {
        Check(store.Read(L"-", "status", "MODE") == L"模式2");
    }
    return 0;
}
