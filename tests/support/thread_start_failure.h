// Thread starts that fail on demand: while a ThreadStartFailure lives, the starts of threads
// with its name fail as CreateThread does when the system has no room for another thread
// (plat::SetThreadStartFaultForTest). One at a time.
//
//   testsupport::ThreadStartFailure fail(L"RefreshThread");
//   Core().RefreshNodeList();  // its worker cannot start
//   EXPECT_EQ(fail.Refused(), 1);
#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace testsupport {

class ThreadStartFailure {
public:
    explicit ThreadStartFailure(std::wstring name);
    ~ThreadStartFailure();
    ThreadStartFailure(const ThreadStartFailure&) = delete;
    ThreadStartFailure& operator=(const ThreadStartFailure&) = delete;

    // Starts refused so far.
    int Refused() const { return m_refused->load(); }

private:
    std::shared_ptr<std::atomic<int>> m_refused = std::make_shared<std::atomic<int>>(0);
};

}  // namespace testsupport
