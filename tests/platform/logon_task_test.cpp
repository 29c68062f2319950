// The log-on task of "start with Windows": the definition the Windows backend registers.
#include <gtest/gtest.h>

#include <iterator>
#include <pugixml.hpp>
#include <string>

#include "platform/src/logon_task.h"
#include "platform/text.h"

namespace {

using plat::autostart::LogonTaskName;
using plat::autostart::LogonTaskXml;

constexpr wchar_t kSid[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";

pugi::xml_document Parse(const std::wstring& xml) {
    pugi::xml_document doc;
    const std::string bytes = plat::WideToUtf8(xml);
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
    EXPECT_TRUE(parsed) << parsed.description() << "\n" << bytes;
    return doc;
}

std::string Text(const pugi::xml_node& root, const char* path) {
    return root.first_element_by_path(path).text().as_string("<missing>");
}

TEST(LogonTask, RunsTheProgramForTheUserAtLogOnWithTheUsersHighestRights) {
    const pugi::xml_document doc =
        Parse(LogonTaskXml(kSid, L"C:\\Program Files\\Brimla\\brimla.exe"));
    const pugi::xml_node task = doc.child("Task");
    ASSERT_TRUE(task);
    EXPECT_STREQ("http://schemas.microsoft.com/windows/2004/02/mit/task",
                 task.attribute("xmlns").value());
    const std::string sid = plat::WideToUtf8(kSid);
    // Started when that user logs on, in that user's session and token, elevated when the user
    // may be.
    EXPECT_EQ(sid, Text(task, "Triggers/LogonTrigger/UserId"));
    EXPECT_EQ("true", Text(task, "Triggers/LogonTrigger/Enabled"));
    EXPECT_EQ(1u, std::distance(task.child("Triggers").begin(), task.child("Triggers").end()));
    EXPECT_EQ(sid, Text(task, "Principals/Principal/UserId"));
    EXPECT_EQ("InteractiveToken", Text(task, "Principals/Principal/LogonType"));
    EXPECT_EQ("HighestAvailable", Text(task, "Principals/Principal/RunLevel"));
    // The actions run as that principal.
    EXPECT_STREQ(task.child("Principals").child("Principal").attribute("id").value(),
                 task.child("Actions").attribute("Context").value());
    // A client that runs for days: no time limit (the default stops it after three), normal
    // priority (the default is below normal), on battery too, one at a time.
    EXPECT_EQ("PT0S", Text(task, "Settings/ExecutionTimeLimit"));
    EXPECT_EQ("5", Text(task, "Settings/Priority"));
    EXPECT_EQ("false", Text(task, "Settings/DisallowStartIfOnBatteries"));
    EXPECT_EQ("false", Text(task, "Settings/StopIfGoingOnBatteries"));
    EXPECT_EQ("IgnoreNew", Text(task, "Settings/MultipleInstancesPolicy"));
    EXPECT_EQ("true", Text(task, "Settings/Enabled"));
}

TEST(LogonTask, TheProgramIsQuotedAndEveryTextEscaped) {
    const struct {
        std::wstring program;
        std::string command;
    } cases[] = {
        // Unquoted, "C:\Program.exe" would be started.
        {L"C:\\Program Files\\Brimla\\brimla.exe", "\"C:\\Program Files\\Brimla\\brimla.exe\""},
        {L"D:\\R&D <tools>\\it's\\brimla.exe", "\"D:\\R&D <tools>\\it's\\brimla.exe\""},
        {L"C:\\代理\\brimla.exe", "\"C:\\代理\\brimla.exe\""},
    };
    for (const auto& c : cases) {
        const pugi::xml_document doc = Parse(LogonTaskXml(L"S-1-5-21-1-2-3-1001", c.program));
        EXPECT_EQ(c.command, Text(doc.child("Task"), "Actions/Exec/Command"));
        EXPECT_EQ(c.command, plat::WideToUtf8(plat::autostart::TaskCommand(c.program)));
    }
}

TEST(LogonTask, OneTaskPerUser) {
    EXPECT_EQ(std::wstring(L"Brimla-") + kSid, LogonTaskName(kSid));
    EXPECT_NE(LogonTaskName(L"S-1-5-21-1-2-3-1001"), LogonTaskName(L"S-1-5-21-1-2-3-1002"));
}

}  // namespace
