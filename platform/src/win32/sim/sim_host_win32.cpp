// The simulation's host on Windows (the doubles of the system DLLs under Wine and the
// simulation tests there). The machine under the simulated adapters and routes is a fixed
// stand-in LAN: the doubles never read or touch the real network of the machine Wine runs
// on. The folder lock is LockFileEx, which Wine takes as a POSIX record lock, so a Linux
// process of the same state folder waits for it.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <bcrypt.h>

#include <algorithm>
#include <cstring>

#include "platform/src/sim/sim_host.h"
#include "platform/src/sim/sim_util.h"
#include "platform/text.h"

namespace plat {
namespace simhost {
namespace {

// The LAN adapter's interface index, used by its routes and by InterfaceIndexInUse.
constexpr DWORD kLanIfIndex = 11;
// The loopback interface index, used only by the loopback route.
constexpr DWORD kLoopbackIfIndex = 1;

DWORD Address(const char* text) {
    // The result is whatever ParseIPv4 leaves in value, which starts at 0.
    uint32_t value = 0;
    simutil::ParseIPv4(text, &value);
    return value;
}

MibIpForwardRow Route(const char* dest, const char* mask, const char* nextHop, DWORD ifIndex,
                      DWORD type, DWORD proto, DWORD metric) {
    MibIpForwardRow row;
    row.dwForwardDest = Address(dest);
    row.dwForwardMask = Address(mask);
    row.dwForwardNextHop = Address(nextHop);
    row.dwForwardIfIndex = ifIndex;
    row.dwForwardType = type;
    row.dwForwardProto = proto;
    row.dwForwardMetric1 = metric;
    // Only the first metric is used; the other four are set to -1 (0xFFFFFFFF), the value
    // MIB_IPFORWARDROW gives to an unused metric.
    row.dwForwardMetric2 = row.dwForwardMetric3 = row.dwForwardMetric4 = row.dwForwardMetric5 =
        0xFFFFFFFF;
    return row;
}

bool WriteAll(HANDLE file, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // Each write is capped at 1 << 20 = 1,048,576 bytes so the count fits a DWORD. For
        // example, 2.5 MiB is written as 1 MiB, 1 MiB and 0.5 MiB; a short write moves on by what
        // was actually written.
        const ::DWORD chunk = static_cast<::DWORD>(std::min<size_t>(data.size() - done, 1 << 20));
        ::DWORD written = 0;
        if (!::WriteFile(file, data.data() + done, chunk, &written, nullptr))
            return false;
        done += written;
    }
    return true;
}

std::string ErrorText(::DWORD error) {
    return "Windows error " + std::to_string(error);
}

}  // namespace

const char* ProcessIdKey() {
    return "winPid";
}

int CurrentProcessId() {
    return static_cast<int>(::GetCurrentProcessId());
}

// A pid of zero or below is never reported as gone. ERROR_INVALID_PARAMETER from OpenProcess means
// no such process exists. Any other failure, such as access denied, counts as still running.
bool ProcessGone(int pid) {
    if (pid <= 0)
        return false;
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<::DWORD>(pid));
    if (!process)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    // A zero timeout only polls: the handle is signalled once the process has exited.
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

// Only the two simulated interfaces are reported as in use.
bool InterfaceIndexInUse(DWORD index) {
    return index == kLanIfIndex || index == kLoopbackIfIndex;
}

// The machine has exactly one adapter, with a six-byte hardware address.
std::vector<IpAdapterInfo> MachineAdapters() {
    IpAdapterInfo lan;
    lan.adapterName = "{5E1A07C8-3B2D-4F60-9A1E-2C7D1B0F4A11}";
    lan.description = "Ethernet";
    lan.addressLength = 6;
    const BYTE mac[6] = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};
    std::memcpy(lan.address, mac, sizeof mac);
    lan.index = kLanIfIndex;
    lan.type = kIfTypeEthernet;
    lan.ipAddress = "192.168.56.10";
    lan.ipMask = "255.255.255.0";
    return {lan};
}

DWORD MachineRoutes(std::vector<MibIpForwardRow>* rows) {
    *rows = {
        Route("0.0.0.0", "0.0.0.0", "192.168.56.1", kLanIfIndex, kRouteTypeIndirect,
              kRouteProtoNetmgmt, 25),
        Route("127.0.0.0", "255.0.0.0", "127.0.0.1", kLoopbackIfIndex, kRouteTypeDirect,
              kRouteProtoLocal, 331),
        Route("192.168.56.0", "255.255.255.0", "192.168.56.10", kLanIfIndex, kRouteTypeDirect,
              kRouteProtoLocal, 281),
    };
    return 0;
}

// An empty string is returned when any BCrypt step fails. The hash handle is destroyed only if it
// was created, and the provider is always closed.
std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[32] = {};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
        return {};
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool done = ::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0;
    done = done && ::BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                    static_cast<ULONG>(bytes.size()), 0) == 0;
    done = done && ::BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
    if (hash)
        ::BCryptDestroyHash(hash);
    ::BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!done)
        return {};
    // The 32-byte digest is turned into text by HexUpper.
    return simutil::HexUpper(digest, sizeof digest);
}

FolderLock::FolderLock(const std::string& lockPath) {
    // OPEN_ALWAYS creates the lock file when it is missing, and the share flags let other
    // processes open the same file while this one holds the lock.
    HANDLE file = ::CreateFileW(Utf8ToWide(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_error = "cannot open " + lockPath + ": " + ErrorText(::GetLastError());
        return;
    }
    OVERLAPPED at{};
    // One byte at offset 0 is locked exclusively. Without LOCKFILE_FAIL_IMMEDIATELY the call waits
    // until the lock is free.
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
        m_error = "cannot lock " + lockPath + ": " + ErrorText(::GetLastError());
        ::CloseHandle(file);
        return;
    }
    m_handle = reinterpret_cast<intptr_t>(file);
}

FolderLock::~FolderLock() {
    // Only a lock that was actually taken is released and closed.
    if (!ok())
        return;
    HANDLE file = reinterpret_cast<HANDLE>(m_handle);
    OVERLAPPED at{};
    ::UnlockFileEx(file, 0, 1, 0, &at);
    ::CloseHandle(file);
}

// The data goes to path + ".tmp", which then replaces the target in a single move, so a reader
// sees either the old file or the whole new one.
bool PutFile(const std::string& path, const std::string& data, std::string* error) {
    const std::wstring target = Utf8ToWide(path);
    const std::wstring temp = target + L".tmp";
    HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error)
            *error = ErrorText(::GetLastError());
        return false;
    }
    bool written = WriteAll(file, data);
    // A failed close counts as a failed write, since buffered data may not have reached the disk.
    if (!::CloseHandle(file))
        written = false;
    if (written && ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    if (error)
        *error = ErrorText(::GetLastError());
    ::DeleteFileW(temp.c_str());
    return false;
}

bool AppendToFile(const std::string& path, const std::string& data) {
    // With FILE_APPEND_DATA as the only access right, every write lands at the end of the file;
    // OPEN_ALWAYS creates the file when it is missing.
    HANDLE file = ::CreateFileW(Utf8ToWide(path).c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool written = WriteAll(file, data);
    ::CloseHandle(file);
    return written;
}

}  // namespace simhost
}  // namespace plat
