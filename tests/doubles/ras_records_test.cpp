// The RAS calls made as a program makes them, with the system's own records, against the
// rasapi32 double: it knows the record sizes Windows of this architecture knows and refuses any
// other with 632, and it writes the records it lists the caller's record size apart, at the
// documented offsets, never past the room the caller named.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <gtest/gtest.h>
#include <ras.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/ras.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace {

constexpr BYTE kUntouched = 0xCD;

class RasRecords : public ::testing::Test {
protected:
    void SetUp() override {
        plat::sim::Reset();
        const std::string path = m_dir.file("records.pbk");
        std::ofstream(path, std::ios::binary)
            << "[BRIMLAIKE]\r\nEncoding=1\r\nType=2\r\nGuid=F422DDC4078948FF8F9222105F12E688\r\n"
            << "VpnStrategy=7\r\nMEDIA=rastapi\r\nPort=VPN2-0\r\n\r\nDEVICE=vpn\r\n"
            << "PhoneNumber=203.0.113.5\r\n";
        m_phonebook = plat::Utf8ToWide(path);
    }
    void TearDown() override { plat::sim::Reset(); }

    // Dials the entry with a dial record of the given size; the result of RasDialW.
    ::DWORD Dial(::DWORD size, HRASCONN* conn) {
        RASDIALPARAMSW params{};
        params.dwSize = size;
        std::wcscpy(params.szEntryName, L"BRIMLAIKE");
        std::wcscpy(params.szUserName, L"user1");
        std::wcscpy(params.szPassword, L"pass-word-1");
        *conn = nullptr;
        return ::RasDialW(nullptr, m_phonebook.c_str(), &params, 0, nullptr, conn);
    }

    // A buffer of the caller's, filled with a mark the double must leave where it may not write.
    static std::vector<BYTE> Room(size_t bytes) { return std::vector<BYTE>(bytes, kUntouched); }

    static void SetSize(std::vector<BYTE>* record, ::DWORD size) {
        std::memcpy(record->data(), &size, sizeof size);
    }

    static bool UntouchedFrom(const std::vector<BYTE>& buffer, size_t from) {
        for (size_t i = from; i < buffer.size(); ++i) {
            if (buffer[i] != kUntouched)
                return false;
        }
        return true;
    }

    static std::wstring TextAt(const std::vector<BYTE>& buffer, size_t offset) {
        return std::wstring(reinterpret_cast<const wchar_t*>(buffer.data() + offset));
    }

    static HRASCONN HandleAt(const std::vector<BYTE>& buffer, size_t offset) {
        HRASCONN handle = nullptr;
        std::memcpy(&handle, buffer.data() + offset, sizeof handle);
        return handle;
    }

    testsupport::TempDir m_dir;
    std::wstring m_phonebook;
};

// The size query is documented with a byte count of 0: a count without a buffer is refused
// with 87 and neither count is touched.
TEST_F(RasRecords, TheSizeQueryOffersNoRoom) {
    HRASCONN conn = nullptr;
    ASSERT_EQ(0u, Dial(plat::kRasDialParamsSize, &conn));
    plat::sim::ras::AddForeign(L"Office VPN");
    for (const ::DWORD room : {1u, plat::kRasConnSize, 2 * plat::kRasConnSize}) {
        ::DWORD bytes = room;
        ::DWORD count = 7;
        EXPECT_EQ(plat::kErrorInvalidParameter, ::RasEnumConnectionsW(nullptr, &bytes, &count))
            << room;
        EXPECT_EQ(room, bytes);
        EXPECT_EQ(7u, count);
    }
    ::DWORD bytes = 0;
    ::DWORD count = 0;
    EXPECT_EQ(plat::kRasBufferTooSmall, ::RasEnumConnectionsW(nullptr, &bytes, &count));
    EXPECT_EQ(2 * plat::kRasConnSize, bytes);
    EXPECT_EQ(2u, count);
    EXPECT_EQ(0u, ::RasHangUpW(conn));
}

#ifdef _WIN64
// The sizes of each record's versions on x64 (a handle or pointer 8 bytes wide, the records
// packed on 4), and sizes x64 Windows refuses: those of a 32-bit program among them.
TEST_F(RasRecords, EachCallKnowsTheRecordSizesOfX64Windows) {
    HRASCONN conn = nullptr;
    ASSERT_EQ(0u, Dial(2112, &conn));
    struct Call {
        const char* name;
        std::vector<::DWORD> known;
        std::vector<::DWORD> refused;
        std::function<::DWORD(::DWORD size)> call;
    };
    const std::vector<Call> calls = {
        {"RasDialW",
         {2112, 2108},
         {2104, 2100, 2116, 0},
         [&](::DWORD size) {
             HRASCONN again = nullptr;
             return Dial(size, &again);
         }},
        {"RasEnumConnectionsW",
         {1388, 1372, 1360, 1344, 820, 528},
         {1384, 1368, 1356, 1340, 814, 522, 818, 526, 1392, 0},
         [](::DWORD size) {
             std::vector<BYTE> buffer = Room(4 * 1388);
             SetSize(&buffer, size);
             ::DWORD bytes = 4 * size;
             ::DWORD count = 0;
             return ::RasEnumConnectionsW(reinterpret_cast<RASCONNW*>(buffer.data()), &bytes,
                                          &count);
         }},
        {"RasGetConnectStatusW",
         {608, 564, 304},
         {1600, 612, 560, 0},
         [&](::DWORD size) {
             std::vector<BYTE> buffer = Room(1600);
             SetSize(&buffer, size);
             return ::RasGetConnectStatusW(conn, reinterpret_cast<RASCONNSTATUSW*>(buffer.data()));
         }},
        {"RasSetCredentialsW",
         {1068},
         {1064, 1072, 0},
         [&](::DWORD size) {
             RASCREDENTIALSW credentials{};
             credentials.dwSize = size;
             credentials.dwMask = RASCM_PreSharedKey;
             std::wcscpy(credentials.szPassword, L"key");
             return ::RasSetCredentialsW(m_phonebook.c_str(), L"BRIMLAIKE", &credentials, FALSE);
         }},
        {"RasGetConnectionStatistics",
         {60},
         {56, 64, 0},
         [&](::DWORD size) {
             std::vector<BYTE> buffer = Room(64);
             SetSize(&buffer, size);
             return ::RasGetConnectionStatistics(conn, reinterpret_cast<RAS_STATS*>(buffer.data()));
         }},
    };
    for (const Call& c : calls) {
        for (const ::DWORD size : c.known)
            EXPECT_EQ(0u, c.call(size)) << c.name << " " << size;
        for (const ::DWORD size : c.refused)
            EXPECT_EQ(plat::kRasInvalidSize, c.call(size)) << c.name << " " << size;
    }
    EXPECT_EQ(0u, ::RasHangUpW(conn));
}

// The size query and a too-small buffer count the need in the record size asked; the records
// lie that size apart with the handle at 4, the entry name at 12 and the phonebook at 818.
TEST_F(RasRecords, ListedRecordsLieTheirSizeApart) {
    HRASCONN conn = nullptr;
    ASSERT_EQ(0u, Dial(2112, &conn));
    const plat::HRASCONN foreign = plat::sim::ras::AddForeign(L"Office VPN");

    ::DWORD bytes = 0;
    ::DWORD count = 0;
    EXPECT_EQ(plat::kRasBufferTooSmall, ::RasEnumConnectionsW(nullptr, &bytes, &count));
    EXPECT_EQ(2u * 1388u, bytes);
    EXPECT_EQ(2u, count);

    for (const ::DWORD size : {1388u, 820u}) {
        SCOPED_TRACE(size);
        std::vector<BYTE> buffer = Room(3 * 1388);
        SetSize(&buffer, size);
        bytes = size;
        EXPECT_EQ(
            plat::kRasBufferTooSmall,
            ::RasEnumConnectionsW(reinterpret_cast<RASCONNW*>(buffer.data()), &bytes, &count));
        EXPECT_EQ(2 * size, bytes);
        EXPECT_EQ(2u, count);

        count = 0;
        ASSERT_EQ(
            0u, ::RasEnumConnectionsW(reinterpret_cast<RASCONNW*>(buffer.data()), &bytes, &count));
        ASSERT_EQ(2u, count);
        EXPECT_EQ(2 * size, bytes);
        for (size_t i = 0; i < 2; ++i) {
            ::DWORD recordSize = 0;
            std::memcpy(&recordSize, buffer.data() + i * size, sizeof recordSize);
            EXPECT_EQ(size, recordSize) << i;
        }
        EXPECT_EQ(conn, HandleAt(buffer, 4));
        EXPECT_EQ(L"BRIMLAIKE", TextAt(buffer, 12));
        EXPECT_EQ(reinterpret_cast<HRASCONN>(foreign), HandleAt(buffer, size + 4));
        EXPECT_EQ(L"Office VPN", TextAt(buffer, size + 12));
        if (size == 1388) {
            EXPECT_EQ(m_phonebook, TextAt(buffer, 818));
        }
        EXPECT_TRUE(UntouchedFrom(buffer, 2 * size));
    }
    EXPECT_EQ(0u, ::RasHangUpW(conn));
}

// A status record of an older version is filled only as far as its size.
TEST_F(RasRecords, AStatusRecordIsFilledToItsOwnSize) {
    HRASCONN conn = nullptr;
    ASSERT_EQ(0u, Dial(2112, &conn));
    for (const ::DWORD size : {608u, 564u, 304u}) {
        SCOPED_TRACE(size);
        std::vector<BYTE> buffer = Room(1600);
        SetSize(&buffer, size);
        ASSERT_EQ(0u,
                  ::RasGetConnectStatusW(conn, reinterpret_cast<RASCONNSTATUSW*>(buffer.data())));
        ::DWORD state = 0;
        std::memcpy(&state, buffer.data() + 4, sizeof state);
        EXPECT_EQ(static_cast<::DWORD>(RASCS_Connected), state);
        EXPECT_EQ(L"vpn", TextAt(buffer, 12));
        EXPECT_TRUE(UntouchedFrom(buffer, size));
    }
    EXPECT_EQ(0u, ::RasHangUpW(conn));
}
#endif

}  // namespace
