// What reading a node list and writing a log line cost at their peak, counted allocation by
// allocation: replies built to make a document tree many times their size cost the walk little
// more than the records they hold, and a long text in a log line is never formatted whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/log_buffer.h"
#include "common/scrambler_keys.h"
#include "counting_allocator.h"
#include "platform/format.h"
#include "service/node_list_reply.h"

namespace {

constexpr size_t kKiB = 1024;
constexpr size_t kReplyBytes = 512 * kKiB;

std::string Reply(const std::string& servers, const std::string& around) {
    return R"({"code":200,"msg":"ok",)" + around + R"("data":{"count":"1","servers":)" + servers +
           "}}";
}

// Repeats the piece, joined by commas, until the text is about kReplyBytes long.
std::string Filled(const std::string& piece) {
    std::string text;
    text.reserve(kReplyBytes + piece.size() + 1);
    while (text.size() < kReplyBytes)
        text += text.empty() ? piece : "," + piece;
    return text;
}

// Distinct members "m0":0, "m1":0 ... of about kReplyBytes.
std::string Members() {
    std::string text;
    for (int i = 0; text.size() < kReplyBytes; ++i)
        text += "\"m" + std::to_string(i) + "\":0,";
    return text;
}

const char kElement[] =
    R"({"id":"7","server_name":"node","server_ip":"","ping_ip":"","server_user":"1/2"})";

size_t ReadPeak(const std::string& reply, bool asTree) {
    NodeListReply read;
    testsupport::AllocationPeak peak;
    const bool readable = asTree ? detail::ReadNodeListAsTree(reply, FieldKey(), &read)
                                 : ReadNodeListReply(reply, FieldKey(), &read);
    EXPECT_TRUE(readable);
    EXPECT_EQ(read.nodes.size(), 1u);
    return peak.Bytes();
}

// Beside a list of one node, a megabyte in the shapes that cost a tree most: the walk stays
// within the reply's own size, the tree of the same reply costs many times it.
TEST(NodeListReplyMemory, WhatNothingReadsCostsNoTree) {
    const std::string list = std::string("[") + kElement + "]";
    const struct {
        const char* what;
        std::string reply;
        bool escapes;  // the walk keeps "\u" escapes in a copy of the reply
    } cases[] = {
        {"zeros", Reply(list, R"("x":[)" + Filled("0") + "],"), false},
        {"zeros after a comment", "/**/" + Reply(list, R"("x":[)" + Filled("0") + "],"), false},
        {"empty objects", Reply(list, R"("x":[)" + Filled("{}") + "],"), false},
        {"members", Reply(list, Members()), false},
        {"members inside data",
         R"({"code":200,"data":{)" + Members() + R"("servers":)" + list + "}}", false},
        {"deep arrays",
         Reply(list, R"("x":[)" + Filled(std::string(200, '[') + std::string(200, ']')) + "],"),
         false},
        {"fractions and trailing commas", Reply(list, R"("x":[)" + Filled("1.5") + ",],"), false},
        {"escaped texts", Reply(list, R"("x":[)" + Filled(R"("\u0041")") + "],"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t copy = c.escapes ? c.reply.size() * 5 / 4 : 0;
        EXPECT_LE(ReadPeak(c.reply, false), copy + 64 * kKiB);
        // What a regression to a tree would cost, seen by the same count.
        EXPECT_GE(ReadPeak(c.reply, true), 4 * c.reply.size());
    }
}

// A node's long name costs its record and the decoded text it is made from, nothing per copy
// of the reply.
TEST(NodeListReplyMemory, LongNameCostsItsRecord) {
    const size_t length = kReplyBytes;
    const std::string reply = Reply(
        R"([{"id":"7","server_name":")" + std::string(length, 'A') + R"(","server_ip":""}])", "");
    const size_t walked = ReadPeak(reply, false);
    EXPECT_LE(walked, length * (sizeof(wchar_t) + 1) + 64 * kKiB);
}

// The log line keeps its first 2047 characters and no more is ever made, whatever the length
// of the argument.
TEST(LogBufferMemory, LongArgumentIsNeverFormattedWhole) {
    const std::wstring name(4 * kReplyBytes, L'A');
    CLogBuffer buffer;
    {
        testsupport::AllocationPeak peak;
        buffer.AddFormat(L"服务器名称: %s", name);
        EXPECT_LE(peak.Bytes(), 64 * kKiB);
    }
    const std::vector<SOUI::SStringW> lines = buffer.GetLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Right(CLogBuffer::kFormatBufferSize - 1).str(),
              plat::FormatW(L"服务器名称: %s", name).substr(0, CLogBuffer::kFormatBufferSize - 1));

    testsupport::AllocationPeak whole;
    const std::wstring formatted = plat::FormatW(L"服务器名称: %s", name);
    EXPECT_GE(whole.Bytes(), name.size() * sizeof(wchar_t));
}

}  // namespace
