#include "service/log_uploader.h"

#include <gtest/gtest.h>

#include <string>

#include "common/app_version.h"
#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "common/service_settings.h"
#include "platform/text.h"

namespace {

class LogUploaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings = GetServiceSettings();
        ServiceSettings settings = m_settings;
        settings.logHost = L"127.0.0.1:9";
        SetServiceSettings(settings);
        // Destroying the instance here means no instance left over from an earlier test carries
        // its prepared fields into this one.
        CLogUploader::DestroyInstance();
    }
    void TearDown() override {
        CLogUploader::DestroyInstance();
        SetServiceSettings(m_settings);
    }

    static void Prepare(CLogUploader& report, const std::wstring& server = L"10.1.2.3") {
        report.PreparePingLog(L"demo用户", L"p@ss&word", L"\\u5317\\u4eac", L"北京", L"电信",
                              L"0123456789abcdef", server, 42);
    }

private:
    ServiceSettings m_settings;
};

TEST_F(LogUploaderTest, ScrambledFieldsDecodeWithTheLogKeyAndShareOneSalt) {
    CLogUploader& report = *CLogUploader::GetInstance();
    Prepare(report);

    // Every scrambled field begins with the same three characters, so the user field's first three
    // give the salt that the others are checked against.
    const std::string salt = report.user.substr(0, 3);
    const std::string key = LogKey();
    const struct {
        const char* name;
        const std::string& field;
        std::string plain;
    } fields[] = {
        {"user", report.user, "demo\xD3\xC3\xBB\xA7"},  // OEM code page (GBK)
        {"password", report.password, "p@ss&word"},
        {"province", report.province, "\\u5317\\u4eac"},
        {"city", report.city, "\xE5\x8C\x97\xE4\xBA\xAC"},  // UTF-8
        {"isp", report.isp, "\xE7\x94\xB5\xE4\xBF\xA1"},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(f.field.substr(0, 3), salt) << f.name;
        // The hex form takes two characters per plain byte after the salt. For example,
        // "p@ss&word" has 9 bytes, so its field is 3 + 18 = 21 characters long.
        EXPECT_EQ(f.field.size(), 3 + 2 * f.plain.size()) << f.name;
        EXPECT_EQ(XorHexDecodeSalted(key, f.field), f.plain) << f.name;
        EXPECT_EQ(f.field.find_first_not_of("0123456789ABCDEF"), std::string::npos) << f.name;
    }
    EXPECT_EQ(salt.find_first_not_of("0123456789"), std::string::npos);
    // The salt is three decimal digits, and its value is at most 998.
    EXPECT_LE(std::stoi(salt), 998);

    EXPECT_EQ(report.machineId, "0123456789abcdef");
    EXPECT_EQ(report.serverAddress, "10.1.2.3");
    EXPECT_EQ(report.nodeId, 42);
    EXPECT_EQ(report.appVersion, plat::WideToUtf8(GetAppVersionText().str()));
    EXPECT_EQ(report.targetUrl.str(), L"http://127.0.0.1:9/log/?type=pinglog1");
    EXPECT_EQ(report.ticks, 0);
    EXPECT_TRUE(report.scratch.IsEmpty());
}

TEST_F(LogUploaderTest, SaltDependsOnlyOnTheSecond) {
    for (long long t : {0LL, 1LL, 1269753172LL, 4102444800LL}) {
        const std::string salt = LogSaltForTime(t);
        ASSERT_EQ(salt.size(), 3u);
        EXPECT_EQ(salt, LogSaltForTime(t));
        EXPECT_LE(std::stoi(salt), 998);
    }
    EXPECT_NE(LogSaltForTime(1), LogSaltForTime(2));
}

TEST_F(LogUploaderTest, TicksOnlyWithAServerAddressAndANewReportRestartsTheCount) {
    CLogUploader& report = *CLogUploader::GetInstance();
    // Before any prepare, Tick returns 0 and does not count.
    EXPECT_EQ(report.Tick(), 0);  // nothing prepared yet
    EXPECT_EQ(report.ticks, 0);

    Prepare(report);
    EXPECT_EQ(report.Tick(), 1);
    EXPECT_EQ(report.Tick(), 1);
    EXPECT_EQ(report.ticks, 2);

    // Preparing again with an empty server address resets ticks to 0; Tick then returns 0 and
    // stays at 0.
    Prepare(report, L"");
    EXPECT_EQ(report.ticks, 0);
    EXPECT_EQ(report.Tick(), 0);
    EXPECT_EQ(report.ticks, 0);
}

TEST_F(LogUploaderTest, InstanceIsMadeOnceUntilDestroyed) {
    CLogUploader* first = CLogUploader::GetInstance();
    EXPECT_EQ(CLogUploader::GetInstance(), first);
    Prepare(*first);
    CLogUploader::DestroyInstance();
    CLogUploader* second = CLogUploader::GetInstance();
    EXPECT_TRUE(second->serverAddress.empty());
    EXPECT_EQ(second->ticks, 0);
}

TEST(WideToUtf8, EncodesUpToTheTerminator) {
    EXPECT_EQ(WideToUtf8(L"A北"), "A\xE5\x8C\x97");
    const wchar_t withNul[] = {L'a', 0, L'b', 0};
    EXPECT_EQ(WideToUtf8(withNul), "a");
    // Encoding stops at the first zero wide char, and nullptr gives an empty string.
    EXPECT_EQ(WideToUtf8(nullptr), "");
}

}  // namespace
