// The named-ID table generated from the layouts, and the generator itself.
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "kit/snamed_id.h"
#include "res/program_resources.h"
#include "support/temp_dir.h"

namespace {

// Each wchar_t is cut to one char16_t, so the std::u16string comparisons below order names by
// UTF-16 code units.
std::u16string Utf16(const wchar_t* s) {
    std::u16string out;
    for (; *s; ++s)
        out.push_back(static_cast<char16_t>(*s));  // the names are in the BMP
    return out;
}

TEST(ProgramNamedIds, SortedByCodeUnitsWithTheFixedIds) {
    size_t n = 0;
    const SOUI::SNamedIdEntry* table = BrimlaNamedIds(&n);
    ASSERT_NE(table, nullptr);
    ASSERT_GE(n, 1u);
    const int count = static_cast<int>(n);
    std::set<int> ids;
    std::map<std::u16string, int> byName;
    std::set<int> generated;
    for (int i = 0; i < count; ++i) {
        // Strictly less on each neighbouring pair proves both ascending order and that no name
        // repeats.
        if (i > 0) {
            EXPECT_LT(Utf16(table[i - 1].strName), Utf16(table[i].strName))
                << "at " << i << ": not sorted or not unique";
        }
        // An id may appear only once, fixed and generated ids alike.
        EXPECT_TRUE(ids.insert(table[i].nID).second) << "id " << table[i].nID << " twice";
        byName[Utf16(table[i].strName)] = table[i].nID;
        if (table[i].nID > 65535)
            generated.insert(table[i].nID);
    }
    // operator[] inserts 0 for an absent name, so a missing marker fails this check rather than
    // throwing.
    EXPECT_EQ(byName[u"_name_start"], 65535);
    // Generated ids run from 65536 without gaps.
    if (!generated.empty()) {
        EXPECT_EQ(*generated.begin(), 65536);
        EXPECT_EQ(*generated.rbegin(), 65536 + static_cast<int>(generated.size()) - 1);
    }
    const std::map<std::u16string, int> fixed = {
        {u"radio2_1", 10000}, {u"radio2_2", 10001}, {u"radio2_3", 10002}, {u"radio2_4", 10003},
        {u"radio3_1", 2000},  {u"radio3_2", 2002},  {u"start_auto", 102}};
    // Controls with an id attribute in their layout keep that id instead of a generated one.
    for (const auto& [name, id] : fixed) {
        ASSERT_TRUE(byName.count(name)) << "a control with a fixed id is missing";
        EXPECT_EQ(byName[name], id);
    }

    // Code units order the names: upper case, then "_name_start", then lower case.
    EXPECT_EQ(Utf16(table[0].strName), u"MemberCenterClose");
    EXPECT_EQ(Utf16(table[1].strName), u"_name_start");
    EXPECT_EQ(Utf16(table[2].strName), u"autodown_process");
    // The names the windows reach their controls by are all numbered.
    for (const char16_t* name : {u"btn_close", u"link_download", u"register_tip", u"tab_back_main",
                                 u"tab_tip_main", u"btn_OK", u"btn_OK_time", u"maintipText",
                                 u"link_login_voliton", u"name_main_one_key_IP_btn"}) {
        // An absent name is inserted as 0 by operator[] and so fails the comparison.
        EXPECT_GT(byName[name], 65535) << "no generated id for a control name";
    }

    // The kit bisects the table installed as sorted.
    SOUI::SNamedID named;
    // TRUE tells the kit the table is already sorted so Name2ID can bisect it; every name must map
    // back to its own id and an unknown name to 0.
    named.Init(table, count, TRUE);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(named.Name2ID(table[i].strName), table[i].nID) << i;
    EXPECT_EQ(named.Name2ID(L"no_such_control_name"), 0);
}

// The generator run on its own over a few layouts.
class NamedIdGenerator : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& xml) {
        const std::string path = dir.file(name);
        std::ofstream(path) << xml;
        return path;
    }
    // The generated table's rows in order: name -> id.
    std::vector<std::pair<std::string, int>> Run(const std::vector<std::string>& layouts,
                                                 int* status = nullptr) {
        // Each path is single-quoted for the shell and the tool's stderr is discarded; status
        // receives the raw return of std::system, nonzero when the tool fails.
        std::string cmd = std::string("'") + BRIMLA_TOOLS_DIR +
                          "/tools/res-compiler/res-compiler' named-ids '" + dir.file("out.cpp") +
                          "'";
        for (const std::string& l : layouts)
            cmd += " '" + l + "'";
        cmd += " 2>/dev/null";
        const int rc = std::system(cmd.c_str());
        if (status)
            *status = rc;
        std::vector<std::pair<std::string, int>> rows;
        std::ifstream in(dir.file("out.cpp"));
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        // Rows look like {L"name", 123},
        for (size_t at = s.find("{L\""); at != std::string::npos; at = s.find("{L\"", at + 1)) {
            const size_t end = s.find('"', at + 3);
            const size_t comma = s.find(", ", end);
            // A truncated row ends the scan.
            if (end == std::string::npos || comma == std::string::npos)
                break;
            rows.push_back({s.substr(at + 3, end - at - 3), std::atoi(s.c_str() + comma + 2)});
        }
        return rows;
    }
    testsupport::TempDir dir;
};

TEST_F(NamedIdGenerator, OrderOfAppearanceExplicitIdsRootsAndStylesLeftOut) {
    const std::string a = Write("a.xml", R"(<SOUI name="loginWindow"><root>
        <button name="btn_close"/><tabctrl name="Zeta"><page><text name="btn_close"/>
        <radio name="radio3_1" id="2000"/></page></tabctrl></root>
        <style><class name="errortxt" colorText="#F74D4A"/></style></SOUI>)");
    const std::string b = Write("b.smenuex.xml", R"(<menu><item name="start_auto" id="102"/>
        <item name="alpha"/></menu>)");
    // In a, btn_close comes first and takes 65536 and its second use reuses it; Zeta follows with
    // 65537 and radio3_1 keeps its id 2000, while the root's name and the style class get no row.
    // In b, start_auto keeps 102 and alpha takes 65538. Rows come out sorted, so Zeta leads
    // because 'Z' sorts below '_'.
    const auto rows = Run({a, b});
    const std::vector<std::pair<std::string, int>> expected = {
        {"Zeta", 65537},      {"_name_start", 65535}, {"alpha", 65538},
        {"btn_close", 65536}, {"radio3_1", 2000},     {"start_auto", 102}};
    EXPECT_EQ(rows, expected);
}

TEST_F(NamedIdGenerator, WindowsLayoutsAreNumberedInTheProgramsOrder) {
    // Given in path order; the login page comes before the main window all the same, and the
    // menus after every layout.
    const std::string menu = Write("menu_tray.smenu.xml", R"(<menu><item name="m"/></menu>)");
    const std::string main = Write("XML_MAINWND.xml", R"(<SOUI><root><a name="b"/></root></SOUI>)");
    const std::string page = Write("page_login.xml", R"(<page name="p"><a name="a"/></page>)");
    const std::string other = Write("zz_other.xml", R"(<SOUI><root><a name="c"/></root></SOUI>)");
    // The page's root name p gets no row; a, b, c and m are numbered page, main window, other
    // layout, then menu, whatever order the paths are given in.
    const auto rows = Run({menu, main, other, page});
    const std::vector<std::pair<std::string, int>> expected = {
        {"_name_start", 65535}, {"a", 65536}, {"b", 65537}, {"c", 65538}, {"m", 65539}};
    EXPECT_EQ(rows, expected);
}

TEST_F(NamedIdGenerator, RefusesBrokenLayoutsAndOverlongNames) {
    int status = 0;
    Run({Write("bad.xml", "<SOUI><root><a name='x'></root>")}, &status);
    EXPECT_NE(status, 0);
    // A name of 52 characters is refused while one of 51 is accepted below, so 51 is the longest
    // the generator takes.
    Run({Write("long.xml", "<SOUI><root><a name='" + std::string(52, 'n') + "'/></root></SOUI>")},
        &status);
    EXPECT_NE(status, 0);
    const auto rows =
        Run({Write("ok.xml", "<SOUI><root><a name='" + std::string(51, 'n') + "'/></root></SOUI>")},
            &status);
    EXPECT_EQ(status, 0);
    // Two rows: the _name_start marker and the one name.
    EXPECT_EQ(rows.size(), 2u);
}

}  // namespace
