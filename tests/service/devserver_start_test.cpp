// The Wine side of the devserver fixture: starting the program leaves the test's own sockets
// alone.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdint>

#include "support/devserver_fixture.h"

// After the platform's headers: its names are macros here.
#include <winsock2.h>

namespace {

// Fills the stack below the caller's frame with `value`, where the calls made next find it in
// the locals they do not set.
__attribute__((noinline)) void LeaveOnStack(uintptr_t value) {
    volatile uintptr_t area[16384];
    for (volatile uintptr_t& slot : area)
        slot = value;
}

bool IsStreamSocket(SOCKET s) {
    int type = 0;
    int length = sizeof(type);
    return getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0 &&
           type == SOCK_STREAM;
}

TEST(DevServerStart, KeepsTheSocketsOfTheTest) {
    WSADATA wsa;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    const SOCKET mine = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(mine, INVALID_SOCKET);
    // A stale value in the start's process information names this socket.
    LeaveOnStack(static_cast<uintptr_t>(mine));
    {
        testsupport::DevServer dev;
        EXPECT_TRUE(IsStreamSocket(mine));
        EXPECT_TRUE(dev->State().ErrorReports().empty());  // its channel still answers
    }
    EXPECT_TRUE(IsStreamSocket(mine));
    closesocket(mine);
    WSACleanup();
}

}  // namespace

#endif  // _WIN32
