/*
 * Tests the IPv4 location database: CIpLocationDb made from bytes or a file and searched by
 * address, the ParseIpv4 reader, and the process-wide IpDbLoad, IpDbFind, IpDbFree and IpDbLookup.
 * Images come from BuildImage in ip_db_builder.h: a big-endian length L, a 256-entry first-octet
 * table of record indexes, 8-byte records of end address, text offset and length, then the texts
 * starting at file offset L − 1024. A lookup gives the text of the first record whose end reaches
 * the address, or an empty string on a miss. Corrupt images are either refused when made or give
 * that empty miss.
 */
#include "common/ip_location_db.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ip_db_builder.h"
#include "support/temp_dir.h"

namespace {

using ipdbtest::BuildImage;
using ipdbtest::Ip;
using ipdbtest::SampleRecords;

// Writes in binary and truncates, so a new image fully replaces an older file at the same path.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returning nullopt for text that does not parse makes a bad address fail the comparison instead
// of looking like an empty miss.
std::optional<std::string> Lookup(const CIpLocationDb& db, const char* ip) {
    uint32_t address = 0;
    if (!ParseIpv4(ip, &address))
        return std::nullopt;
    return db.Find(address);
}

// --- Lookups in a sound file ----------------------------------------------------------

struct LookupCase {
    const char* ip;
    const char* text;
};

TEST(IpLocationDb, FindsTheFirstRecordWhoseEndReachesTheAddress) {
    const std::optional<CIpLocationDb> db = CIpLocationDb::FromBytes(BuildImage(SampleRecords()));
    ASSERT_TRUE(db);
    const LookupCase cases[] = {
        {"0.0.0.1", "保留地址\t\t\t\t"},
        {"1.0.0.0", "中国\t福建\t福州\t\t电信"},    // first record of its first octet
        {"1.0.0.255", "中国\t福建\t福州\t\t电信"},  // the end address is inclusive
        {"1.0.1.0", "中国\t广东\t深圳\t\t联通"},    // end + 1 goes to the next record
        {"2.3.4.5", ""},                            // a record with an empty text
        {"100.1.1.1", "美国\t加州\t\t\t"},
        {"223.255.255.255", "美国\t加州\t\t\t"},
        {"224.0.0.1", ""},        // beyond every record: a miss
        {"255.255.255.255", ""},  // the last table entry
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.ip);
        EXPECT_EQ(Lookup(*db, c.ip), std::string(c.text));
    }
}

TEST(IpLocationDb, ReadsDottedAddressesStrictlyByTheirFirstFourNumbers) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t address;
    };
    // Per the cases, spaces before a number and leading zeros are accepted and anything after the
    // fourth number is ignored; fewer than four numbers, an empty field, a sign or any number
    // above 255 fails instead of wrapping.
    const Case cases[] = {
        {"1.2.3.4", true, Ip(1, 2, 3, 4)},
        {"1.2.3.4.5", true, Ip(1, 2, 3, 4)},  // read by its first four numbers
        {"1.2.3.4abc", true, Ip(1, 2, 3, 4)},
        {" 10. 0.0.1", true, Ip(10, 0, 0, 1)},
        {"255.255.255.255", true, 0xFFFFFFFFu},
        {"001.002.003.004", true, Ip(1, 2, 3, 4)},
        {"1.2.3", false, 0},
        {"", false, 0},
        {"a.b.c.d", false, 0},
        {"1..2.3", false, 0},
        {"300.1.1.1", false, 0},  // would index outside the first-octet table
        {"1.2.3.256", false, 0},  // no wrap-around to 1.2.3.0
        {"-1.2.3.4", false, 0},
        {"1.2.3.99999999999999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t address = 0;
        EXPECT_EQ(ParseIpv4(c.text, &address), c.ok);
        if (c.ok) {
            EXPECT_EQ(address, c.address);
        }
    }
    uint32_t address = 0;
    // A null text fails rather than being read.
    EXPECT_FALSE(ParseIpv4(nullptr, &address));
}

// --- Corrupt files --------------------------------------------------------------------

TEST(IpLocationDb, RefusesAFileWhoseIndexDoesNotFit) {
    const std::string good = BuildImage(SampleRecords());
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Only the big-endian L at offset 0 changes. The sample is padded to L + 4 = 2096 bytes, and
    // its texts begin at L − 1024 = 1068, so an L below 1028 leaves no room for the table.
    auto withLength = [&](uint32_t length) {
        std::string bytes = good;
        ipdbtest::PutBe32(bytes, 0, length);
        return bytes;
    };
    const Case cases[] = {
        {"empty", std::string()},
        {"three bytes", good.substr(0, 3)},
        {"no table", good.substr(0, 4)},
        {"L = 100, the scan bound would wrap", withLength(100)},
        {"L = 1027", withLength(1027)},
        {"L beyond the file", withLength(static_cast<uint32_t>(good.size()) - 3)},
        {"L = 0xFFFFFFFF", withLength(0xFFFFFFFFu)},
        {"file cut short", good.substr(0, good.size() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CIpLocationDb::FromBytes(c.bytes));
    }
    // good.size() − 4 restores L = 2092, which is accepted; size − 3 above asks for one byte more
    // than the file holds.
    EXPECT_TRUE(CIpLocationDb::FromBytes(withLength(static_cast<uint32_t>(good.size()) - 4)));
}

TEST(IpLocationDb, CorruptRecordsGiveNotFoundWithoutReadingOutside) {
    const std::vector<ipdbtest::Record> records = SampleRecords();
    struct Case {
        const char* name;
        void (*corrupt)(std::string&);
        const char* ip;
    };
    const Case cases[] = {
        {"text offset past the end",
         [](std::string& b) { ipdbtest::PutLe(b, ipdbtest::RecordAt(1) + 4, 0xFFFFFF, 3); },
         "1.0.0.1"},
        {"text length past the end",
         [](std::string& b) {
             // starts 10 bytes before the end of the file (L = 2092)
             const uint32_t offset = static_cast<uint32_t>(b.size()) - 10 - 2092 + 1024;
             // The text starts at offset + L − 1024, 10 bytes before the file's end, so a length
             // of 200 runs 190 bytes past it.
             ipdbtest::PutLe(b, ipdbtest::RecordAt(4) + 4, offset, 3);
             b[ipdbtest::RecordAt(4) + 7] = static_cast<char>(200);
         },
         "100.1.1.1"},
        {"first-octet entry far outside",
         [](std::string& b) { ipdbtest::PutLe(b, ipdbtest::StartAt(1), 0xFFFFFFFFu, 4); },
         "1.0.0.1"},
        {"first-octet entry just past the records",
         [](std::string& b) { ipdbtest::PutLe(b, ipdbtest::StartAt(100), 5, 4); }, "100.1.1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case corrupts a fresh sound image; octet 100's entry of 5 equals the record count,
        // one past the last record.
        std::string bytes = BuildImage(records);
        c.corrupt(bytes);
        const std::optional<CIpLocationDb> db = CIpLocationDb::FromBytes(bytes);
        // These images still load, so the damage shows only in the lookup, which must give the
        // empty miss.
        ASSERT_TRUE(db);
        EXPECT_EQ(Lookup(*db, c.ip), std::string());
    }
}

TEST(IpLocationDb, ATextOfTheFileEndIsRead) {
    // The last text ends exactly at the end of the file: in bounds.
    std::vector<ipdbtest::Record> records;
    for (uint32_t i = 0; i < 5; ++i)
        records.push_back({Ip(i, 0, 0, 0), std::string(200, static_cast<char>('a' + i))});
    records.push_back({Ip(255, 255, 255, 255), std::string(255, 'x')});
    const std::string bytes = BuildImage(records);
    ASSERT_EQ(bytes.size(), 1028 + 8 * records.size() + 5 * 200 + 255);  // no padding
    const std::optional<CIpLocationDb> db = CIpLocationDb::FromBytes(bytes);
    ASSERT_TRUE(db);
    EXPECT_EQ(Lookup(*db, "9.9.9.9"), std::string(255, 'x'));
}

// --- The process-wide database --------------------------------------------------------

class IpDbFile : public ::testing::Test {
protected:
    // Freeing in both SetUp and TearDown keeps one test's load from reaching another.
    void SetUp() override {
        IpDbFree();
        m_path = m_dir.file("brimla.dat");
        WriteFile(m_path, BuildImage(SampleRecords()));
    }
    void TearDown() override { IpDbFree(); }

    // The buffer starts as '#'; on failure only its first four bytes are returned, which stay
    // "####" when IpDbFind wrote nothing.
    std::string Find(const char* ip, int* result) {
        char out[kIpDbTextSize];
        std::memset(out, '#', sizeof(out));
        *result = IpDbFind(ip, out);
        return *result ? std::string(out) : std::string(out, 4);
    }

    testsupport::TempDir m_dir;
    std::string m_path;
};

TEST_F(IpDbFile, LoadFindFree) {
    int result = -1;
    EXPECT_EQ(Find("1.0.1.7", &result), "####");  // nothing loaded: buffer untouched
    EXPECT_EQ(result, 0);

    // The first load returns 1; with nothing loaded, IpDbFind returns 0.
    EXPECT_EQ(IpDbLoad(m_path), 1);
    EXPECT_EQ(IpDbLoad(m_path), 0);  // loaded already: the first load stays
    EXPECT_EQ(Find("1.0.1.7", &result), "中国\t广东\t深圳\t\t联通");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Find("224.1.1.1", &result), "");  // a miss: empty text, success
    EXPECT_EQ(result, 1);
    // An address with three numbers returns 0 and leaves the buffer unwritten.
    EXPECT_EQ(Find("1.0.1", &result), "####");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Find("1.0.1.7", &result), "中国\t广东\t深圳\t\t联通");  // a miss changed nothing

    EXPECT_EQ(IpDbFree(), 0);
    EXPECT_EQ(IpDbFree(), 0);  // freeing an unloaded database changes nothing
    EXPECT_EQ(Find("1.0.1.7", &result), "####");
    // After a free, a new load succeeds, so IpDbFree clears the loaded state.
    EXPECT_EQ(IpDbLoad(m_path), 1);
}

TEST_F(IpDbFile, UnreadableOrCorruptFilesAreNotLoaded) {
    EXPECT_EQ(IpDbLoad(m_dir.file("missing.dat")), 0);
    WriteFile(m_dir.file("empty.dat"), "");
    EXPECT_EQ(IpDbLoad(m_dir.file("empty.dat")), 0);
    std::string bytes = BuildImage(SampleRecords());
    // An L of 0x7FFFFFFF lies far past the image, so this load is refused.
    ipdbtest::PutBe32(bytes, 0, 0x7FFFFFFF);
    WriteFile(m_dir.file("bad.dat"), bytes);
    EXPECT_EQ(IpDbLoad(m_dir.file("bad.dat")), 0);
    EXPECT_EQ(IpDbLoad(m_path), 1);  // a refused file leaves nothing loaded
}

TEST_F(IpDbFile, LongTextsAreCutToTheBufferAtACharacterBoundary) {
    std::string chinese;
    for (int i = 0; i < 70; ++i)
        chinese += "中";  // 3 bytes each: 210 bytes
    const std::string ascii(200, 'a');
    WriteFile(m_path,
              BuildImage({{Ip(9, 255, 255, 255), ascii}, {Ip(10, 255, 255, 255), chinese}}));
    ASSERT_EQ(IpDbLoad(m_path), 1);

    char out[kIpDbTextSize];
    ASSERT_EQ(IpDbFind("9.1.1.1", out), 1);
    // With the default buffer, text is cut to 127 bytes: the ASCII text keeps 127, while 127 bytes
    // would split the 43rd three-byte character, so 126 are kept.
    EXPECT_EQ(std::string(out), ascii.substr(0, 127));
    ASSERT_EQ(IpDbFind("10.1.1.1", out), 1);
    EXPECT_EQ(std::string(out), chinese.substr(0, 126));  // 42 whole characters

    char small[5];
    // Five bytes hold one three-byte character and the terminator, since two would need seven; a
    // size of 0 fails with 0.
    ASSERT_EQ(IpDbFind("10.1.1.1", small, sizeof(small)), 1);
    EXPECT_EQ(std::string(small), "中");
    EXPECT_EQ(IpDbFind("10.1.1.1", small, 0), 0);
}

TEST_F(IpDbFile, LookupLeavesNothingLoaded) {
    std::string text;
    // IpDbLookup opens the given file for one query; a miss returns 1 with empty text, and a bad
    // address or missing file returns 0.
    EXPECT_EQ(IpDbLookup("224.8.8.8", &text, m_path), 1);  // a miss
    EXPECT_EQ(text, "");
    EXPECT_EQ(IpDbLookup("1.0.0.9", &text, m_path), 1);  // later lookups still work
    EXPECT_EQ(text, "中国\t福建\t福州\t\t电信");
    EXPECT_EQ(IpDbLookup("1.0.0", &text, m_path), 0);
    EXPECT_EQ(IpDbLookup("1.0.0.9", &text, m_dir.file("missing.dat")), 0);
    EXPECT_EQ(IpDbLoad(m_path), 1);  // the shared database was never touched
}

// --- The demo database the build makes ------------------------------------------------

TEST(IpLocationDemoDb, PlacesLoopbackAndDocumentationAddresses) {
    const std::string path = BRIMLA_BINARY_DIR "/res/ipdb/brimla.dat";
    const std::optional<CIpLocationDb> db = CIpLocationDb::Load(path);
    ASSERT_TRUE(db) << path << " is built by the target ipdb_demo";
    const LookupCase cases[] = {
        {"127.0.0.1", "中国\t北京\t北京\t\t本机回环"},
        {"127.255.255.255", "中国\t北京\t北京\t\t本机回环"},
        {"192.0.2.1", "中国\t广东\t深圳\t\t电信"},
        {"198.51.100.200", "中国\t上海\t上海\t\t联通"},
        {"203.0.113.10", "中国\t浙江\t杭州\t\t移动"},
        {"0.0.0.0", ""},
        {"126.255.255.255", ""},
        {"128.0.0.0", ""},
        {"192.0.3.0", ""},
        {"203.0.114.0", ""},
        {"255.255.255.255", ""},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.ip);
        EXPECT_EQ(Lookup(*db, c.ip), std::string(c.text));
    }
}

}  // namespace
