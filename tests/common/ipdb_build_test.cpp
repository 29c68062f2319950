// The database builder tool, run as the build runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "common/ip_location_db.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "support/real_time.h"
#include "support/temp_dir.h"

namespace {

// Path of the built tool, joined at compile time from the BRIMLA_TOOLS_DIR macro; the fixture runs
// it as a separate process.
const char kTool[] = BRIMLA_TOOLS_DIR "/tools/ipdb-build/ipdb-build";

// Each test gets its own temporary folder, so the table and the output database of one run never
// reach another test.
class IpDbBuildTool : public ::testing::Test {
protected:
    // Runs the tool on the table text; returns its exit code.
    plat::DWORD Run(const std::string& table) {
        {
            // Binary mode writes the table bytes as given, so a "\r\n" line ending reaches the
            // tool unchanged; the inner block closes the file before the tool opens it.
            std::ofstream out(m_dir.file("table.txt"), std::ios::binary);
            out << table;
        }
        // Widens the path byte by byte and drops the terminating zero that sizeof counts; this
        // conversion relies on the paths being ASCII.
        const std::wstring tool(kTool, kTool + sizeof(kTool) - 1);
        const std::string in = m_dir.file("table.txt");
        const std::string out = Output();
        plat::ProcessId pid = 0;
        EXPECT_EQ(plat::StartProcess(tool,
                                     {tool, std::wstring(in.begin(), in.end()),
                                      std::wstring(out.begin(), out.end())},
                                     &pid),
                  0u)
            << "the tool is built by the target ipdb-build";
        // Starts at a value that is neither 0 nor 1, so a run that never reports a code fails both
        // the success check and the refusal check.
        plat::DWORD code = 0xFFFF;
        EXPECT_EQ(plat::WaitProcess(pid, testsupport::RealMs(testsupport::kRealProcessMs), &code),
                  plat::kWaitObject0);
        return code;
    }

    std::string Output() const { return m_dir.file("brimla.dat"); }

    // Parses the dotted text into the address value the database is searched by; the result is
    // five tab-separated fields, or empty text for an address in no range.
    std::string Place(const CIpLocationDb& db, const char* ip) {
        uint32_t address = 0;
        EXPECT_TRUE(ParseIpv4(ip, &address));
        return db.Find(address);
    }

    testsupport::TempDir m_dir;
};

TEST_F(IpDbBuildTool, BuildsRangesWithEmptyTextsBetweenThem) {
    const std::string table =
        "# comment\n"
        "\n"
        "10.0.0.0\t10.0.0.255\t中国\t广东\t深圳\t电信\r\n"
        "1.0.0.0\t1.0.0.0\t中国\n"  // out of order, one address, trailing fields left out
        "10.0.1.0\t10.0.1.9\t美国\t加州\n";
    ASSERT_EQ(Run(table), 0u);
    const std::optional<CIpLocationDb> db = CIpLocationDb::Load(Output());
    ASSERT_TRUE(db);
    // The probes sit one address below or above each range, to show that ranges end exactly at
    // their bounds and that the gaps between them have no text.
    EXPECT_EQ(Place(*db, "0.255.255.255"), "");
    EXPECT_EQ(Place(*db, "1.0.0.0"), "中国\t\t\t\t");
    EXPECT_EQ(Place(*db, "1.0.0.1"), "");
    // The test expects a row with four texts to fill the first three fields and the fifth, leaving
    // the fourth empty; rows with fewer texts leave their trailing fields empty.
    EXPECT_EQ(Place(*db, "10.0.0.0"), "中国\t广东\t深圳\t\t电信");
    EXPECT_EQ(Place(*db, "10.0.0.255"), "中国\t广东\t深圳\t\t电信");
    EXPECT_EQ(Place(*db, "10.0.1.9"), "美国\t加州\t\t\t");
    EXPECT_EQ(Place(*db, "10.0.1.10"), "");
    EXPECT_EQ(Place(*db, "200.0.0.1"), "");
}

TEST_F(IpDbBuildTool, RefusesBadTablesAndWritesNothing) {
    const char* const tables[] = {
        "1.0.0.0\t1.0.0.255\tA\n1.0.0.255\t1.0.1.0\tB\n",  // overlapping ranges
        "1.0.0.9\t1.0.0.1\tA\n",                           // ends before it starts
        "1.0.0.256\t1.0.1.0\tA\n",                         // bad address
        "1.0.0\t1.0.1.0\tA\n",
        "1.0.0.0 1.0.1.0 A\n",  // blanks instead of tabs
        "1.0.0.0\t1.0.0.1\t1\t2\t3\t4\t5\n",
    };
    // Each table holds one fault; the tool must exit with 1 and leave no file that loads as a
    // database.
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(Run(table), 1u);
        EXPECT_FALSE(CIpLocationDb::Load(Output()));
    }
    EXPECT_EQ(Run("1.0.0.0\t1.0.0.1\t" + std::string(252, 'x') + "\n"), 1u);  // text of 256 bytes
}

}  // namespace
