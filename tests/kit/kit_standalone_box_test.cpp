// MessageBoxW before any application exists, and with one.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "kit/kit.h"
#include "kit/sui_driver.h"
#include "kit_fixture.h"

namespace {

using namespace SOUI;

// Static calls share the log and presenter between tests, so each test starts with an empty log
// and ends with no presenter and an empty log.
class StandaloneBox : public ::testing::Test {
protected:
    void SetUp() override { SStandaloneMessageBoxes::ClearLog(); }
    void TearDown() override {
        SStandaloneMessageBoxes::SetPresenter(nullptr);
        SStandaloneMessageBoxes::ClearLog();
    }
};

TEST_F(StandaloneBox, IsRecordedAndAnsweredWithoutAnApplication) {
    ASSERT_EQ(SApplication::getSingletonPtr(), nullptr);
    // A queued answer is used for the next standalone box only; the three boxes after it find
    // nothing queued and get the default answer.
    SUiDriver::OnNextStandaloneMessageBox([](const SStringW& text, const SStringW& caption) {
        return text == L"程序已经运行!" && caption == L"提示" ? IDRETRY : IDCANCEL;
    });
    EXPECT_EQ(MessageBoxW(0, L"程序已经运行!", L"提示", MB_OK), IDRETRY);
    // Nobody to ask: OK for an OK box, cancel for any other.
    EXPECT_EQ(MessageBoxW(0, L"a", L"b", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxW(0, L"c", L"d", MB_OKCANCEL), IDCANCEL);
    // Null text and caption are accepted; the last log entry's caption comes back empty.
    EXPECT_EQ(MessageBoxW(0, nullptr, nullptr, MB_RETRYCANCEL), IDCANCEL);
    // Each log entry is a (caption, text) pair, in call order; every box is logged, however it was
    // answered.
    const auto log = SUiDriver::StandaloneMessageBoxes();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].first, L"提示");
    EXPECT_EQ(log[0].second, L"程序已经运行!");
    EXPECT_EQ(log[2].first, L"d");
    EXPECT_TRUE(log[3].first.IsEmpty());
}

TEST_F(StandaloneBox, PresenterShowsItUnlessAnAnswerIsQueued) {
    std::vector<std::pair<SStringW, UINT>> shown;
    int answer = IDRETRY;
    // The presenter gets text, caption and type; `answer` is captured by reference, so the test
    // can change what it returns later.
    SStandaloneMessageBoxes::SetPresenter([&](const SStringW& text, const SStringW&, UINT type) {
        shown.emplace_back(text, type);
        return answer;
    });
    EXPECT_EQ(MessageBoxW(0, L"one", L"t", MB_RETRYCANCEL), IDRETRY);
    // A queued answer wins over the presenter, so "two" never reaches it and `shown` ends with two
    // entries.
    SUiDriver::OnNextStandaloneMessageBox([](const SStringW&, const SStringW&) { return IDOK; });
    EXPECT_EQ(MessageBoxW(0, L"two", L"t", MB_OKCANCEL), IDOK);
    // A zero from the presenter falls back to the default answer, IDOK for this MB_OK box.
    answer = 0;  // could not show it (no display)
    EXPECT_EQ(MessageBoxW(0, L"three", L"t", MB_OK), IDOK);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, L"one");
    EXPECT_EQ(shown[0].second, MB_RETRYCANCEL);
    EXPECT_EQ(shown[1].first, L"three");
    EXPECT_EQ(SUiDriver::StandaloneMessageBoxes().size(), 3u);
}

TEST_F(StandaloneBox, BoxesFromSeveralThreadsAreShownOneAtATime) {
    std::atomic<int> showing{0};
    std::atomic<int> overlaps{0};
    SStandaloneMessageBoxes::SetPresenter([&](const SStringW&, const SStringW&, UINT) {
        // `showing` counts presenter calls running at once; any call that finds another one
        // running counts an overlap, and the yield widens the window where one could happen.
        if (++showing > 1)
            ++overlaps;
        std::this_thread::yield();
        --showing;
        return IDOK;
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            for (int k = 0; k < 50; ++k)
                MessageBoxW(0, L"x", L"y", MB_OK);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(overlaps, 0);
    // Four threads times fifty boxes gives 200 log entries.
    EXPECT_EQ(SUiDriver::StandaloneMessageBoxes().size(), 200u);
}

class StandaloneBoxWithApp : public kit_test::KitTest {};

// With the fixture's application, the box goes to the kit: it is answered through the driver,
// recorded in the application's log, and the standalone log stays empty.
TEST_F(StandaloneBoxWithApp, WithAnApplicationTheKitsBoxIsShown) {
    SStandaloneMessageBoxes::ClearLog();
    driver->OnNextMessageBox(
        [](const SStringW& text, const SStringW&) { return text == L"hello" ? IDCANCEL : IDOK; });
    EXPECT_EQ(MessageBoxW(0, L"hello", L"cap", MB_OKCANCEL), IDCANCEL);
    ASSERT_EQ(app->GetMessageBoxLog().size(), 1u);
    EXPECT_TRUE(SUiDriver::StandaloneMessageBoxes().empty());
}

}  // namespace
