/*
 * These tests check the rule for which update paths are accepted and the move list's XML form.
 * IsSafeUpdatePath must reject anything that leaves the folder, is absolute or drive-relative,
 * names a stream, has empty, dot-only, control-character or trailing dot/space parts, or names a
 * Windows device. Lookalikes that only resemble a device name are accepted. MoveListXml and
 * ParseMoveList must round-trip entries, escapes included, and the parser must reject broken or
 * wrongly rooted input.
 */
#include <gtest/gtest.h>

#include "update/move_list/move_list.h"
#include "update/move_list/update_path.h"

namespace {

// The rules are case-insensitive and apply to every path part. A device name counts even with an
// extension or trailing spaces before it, as in "NUL .txt". COM and LPT are rejected with digits 1
// to 9 and with superscript digits, but com0 and com10 are accepted. A part that starts with dots
// is accepted ("..x"), but one that ends with a dot is rejected ("..x\\y..").
TEST(UpdatePath, TakesOnlyPathsThatStayInsideTheFolder) {
    const struct {
        const wchar_t* path;
        bool safe;
    } cases[] = {
        {L"readme.txt", true},
        {L"bin\\core.dll", true},
        {L"lang/cn.dat", true},
        {L"a b\\c.d.e", true},
        {L"\u6587\u4EF6\\x.txt", true},
        {L"..x\\y", true},
        {L"..x\\y..", false},
        {L"", false},
        {L"..", false},
        {L"..\\x", false},
        {L"../x", false},
        {L"a\\..\\..\\x", false},
        {L"a/../b", false},
        {L".\\x", false},
        {L"...\\x", false},
        {L".. \\x", false},
        {L"\\x", false},
        {L"/etc/passwd", false},
        {L"\\\\server\\share\\x", false},
        {L"C:\\x", false},
        {L"C:x", false},
        {L"file.txt:stream", false},
        {L"a\\\\b", false},
        {L"a//b", false},
        {L"a\\", false},
        {L"a\tb", false},
        // Names Windows strips or opens as a device.
        {L"bin.\\x", false},
        {L"bin \\x", false},
        {L"x.txt.", false},
        {L"x.txt ", false},
        {L"con", false},
        {L"CON", false},
        {L"Con.txt", false},
        {L"bin\\nul.dll", false},
        {L"PRN.tar.gz", false},
        {L"aux\\x", false},
        {L"NUL .txt", false},
        {L"com1", false},
        {L"COM9.log", false},
        {L"lpt1\\x", false},
        {L"LpT9.dat", false},
        {L"com\u00B9.txt", false},
        {L"lpt\u00B3", false},
        {L"LPT\u00B2.log", false},
        {L"CONIN$", false},
        {L"conout$", false},
        {L"CoNiN$.txt", false},
        {L"bin\\conout$.dll", false},
        {L"conin$ .x", false},
        {L"CONOUT$ ", false},
        {L"conin$.", false},
        {L"conin$\\x", false},
        {L"conx", true},
        {L"xcon", true},
        {L"con_\\x", true},
        {L"console.dll", true},
        {L"nullable.dat", true},
        {L"com.dll", true},
        {L"com10", true},
        {L"com0", true},
        {L"lpt", true},
        {L"lptx.dat", true},
        {L".con", true},
        {L"x. y", true},
        {L"conin", true},
        {L"conin$x", true},
        {L"conout$$", true},
        {L"xconin$", true},
    };
    // The failure message shows the path that was judged wrongly.
    for (const auto& c : cases)
        EXPECT_EQ(c.safe, IsSafeUpdatePath(c.path)) << std::wstring(c.path).c_str();
}

// The exact output is pinned down: the declaration ends in CRLF, there is no indentation, the
// attributes come in the order md5, zip="1", path, and & and " are escaped.
TEST(MoveList, WrittenWithDeclarationLineAndAttributeOrderAndReadBack) {
    const std::vector<MoveListEntry> entries = {
        {L"9e107d9d372bb6826bd81d3542a419d6", L"bin\\core.dll"},
        {L"e4d909c290d0fb1ca068ffaddf22cbd0", L"lang\\a&b \"\u6587\".dat"},
    };
    const std::string xml = MoveListXml(entries);
    EXPECT_EQ(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<update><file md5=\"9e107d9d372bb6826bd81d3542a419d6\" zip=\"1\" path=\"bin\\core.dll\"/>"
        "<file md5=\"e4d909c290d0fb1ca068ffaddf22cbd0\" zip=\"1\" "
        "path=\"lang\\a&amp;b &quot;\xE6\x96\x87&quot;.dat\"/></update>",
        xml);

    std::vector<MoveListEntry> read;
    ASSERT_TRUE(ParseMoveList(xml, &read));
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ(entries[1].path, read[1].path);
    EXPECT_EQ(entries[1].md5, read[1].md5);

    // A truncated document and a root other than "update" both fail. An empty "update" root parses
    // and leaves the output empty.
    EXPECT_FALSE(ParseMoveList("<update><file", &read));
    EXPECT_FALSE(ParseMoveList("<other/>", &read));
    EXPECT_TRUE(ParseMoveList("<update/>", &read));
    EXPECT_TRUE(read.empty());
}

}  // namespace
