/*
 * Tests the IView contract with a view that records the last notice and counts its own
 * destruction, and checks that a default NoticeInfo starts with empty strings and zero numbers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "service/i_view.h"
#include "service/notice_info.h"

namespace {

class CountingView : public IView {
public:
    explicit CountingView(int* destroyed) : m_destroyed(destroyed) {}
    // The shared counter reaching 1 shows that deleting through an IView pointer runs this derived
    // destructor.
    ~CountingView() override { ++*m_destroyed; }
    void OnNotice(intptr_t code, intptr_t value) override {
        lastCode = code;
        // The notice arrives as an address packed into an integer; converting it back must yield
        // the very pointer that was sent.
        seen = reinterpret_cast<const NoticeInfo*>(value);
    }
    intptr_t lastCode = -1;
    const NoticeInfo* seen = nullptr;

private:
    int* m_destroyed;
};

TEST(ViewContract, RecordAddressesTravelWholeAndViewsDieThroughTheInterface) {
    int destroyed = 0;
    {
        std::unique_ptr<IView> view = std::make_unique<CountingView>(&destroyed);
        NoticeInfo notice;
        view->OnNotice(0, reinterpret_cast<intptr_t>(&notice));
        // The downcast is valid only because the view was made as a CountingView.
        EXPECT_EQ(static_cast<CountingView&>(*view).seen, &notice);

        // The defaults do nothing; the update-check question answers 0.
        EXPECT_EQ(view->OnUpdateCheckState(6, 0), 0);
        view->OnConnectionEvent(2, reinterpret_cast<intptr_t>(&notice));
    }
    // Leaving the scope destroys the view through the unique_ptr<IView>, which ends in exactly one
    // destructor call.
    EXPECT_EQ(destroyed, 1);
}

TEST(NoticeInfo, StartsEmptyWithEveryNumberZero) {
    const NoticeInfo notice;
    EXPECT_TRUE(notice.content.IsEmpty());
    EXPECT_TRUE(notice.url.IsEmpty());
    EXPECT_TRUE(notice.title.IsEmpty());
    EXPECT_EQ(notice.starttime, 0);
    EXPECT_EQ(notice.endtime, 0);
    EXPECT_EQ(notice.type, 0);
    EXPECT_EQ(notice.id, 0);
    EXPECT_EQ(notice.num, 0);
}

}  // namespace
