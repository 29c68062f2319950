#include "common/process_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RunProcessAndCapture, ReturnsWhatTheProgramWroteToBothStreams) {
    // The argument reaches the shell as one argument: the ';' runs nothing more.
    const std::string out = RunProcessAndCapture(
        L"/bin/sh", {L"sh", L"-c", L"printf 'out\\n'; printf 'err\\n' >&2; printf \"$0\"",
                     L"x; touch /nonexistent/never"});
    EXPECT_EQ(out, "out\nerr\nx; touch /nonexistent/never");

    // More than one read's worth.
    const std::string big =
        RunProcessAndCapture(L"/bin/sh", {L"sh", L"-c", L"head -c 70000 /dev/zero"});
    EXPECT_EQ(big, std::string(70000, '\0'));

    EXPECT_EQ(RunProcessAndCapture(L"/nonexistent/program", {L"program"}), "");
}

}  // namespace
