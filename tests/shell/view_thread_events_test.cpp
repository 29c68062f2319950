// Worker events: fired off the UI thread, taken by a window that reports the view window ID.
#include <thread>

#include "app_fixture.h"
#include "kit/shost_wnd.h"
#include "ui/shell/view/thread_events.h"

namespace {

using shelltest::ShellTest;

// Host window that reports a chosen ID and counts the EventThreadCode events it accepts.
class EventHost : public SOUI::SHostWnd, public SOUI::TAutoEventMapReg<EventHost> {
public:
    explicit EventHost(int id) : m_id(id) {}
    int GetID() const override { return m_id; }
    // Counts only events that IsViewWindowEvent accepts for EventThreadCode. Returning FALSE for
    // anything else leaves it unhandled.
    BOOL _HandleEvent(SOUI::EventArgs* evt) override {
        if (!IsViewWindowEvent<EventThreadCode>(evt))
            return FALSE;
        ++ticks;
        return TRUE;
    }
    int ticks = 0;

private:
    int m_id;
};

class ThreadEvents : public ShellTest {
protected:
    // The notify centre is made after Kit() and, in TearDown, reset before the base teardown, so
    // it is torn down in reverse order of setup.
    void SetUp() override {
        ShellTest::SetUp();
        Kit();
        centre = std::make_unique<SOUI::SNotifyCenter>();
    }
    void TearDown() override {
        centre.reset();
        ShellTest::TearDown();
    }
    std::unique_ptr<SOUI::SNotifyCenter> centre;
};

TEST_F(ThreadEvents, IdsAndNamesAreTheFixedOnes) {
    struct Row {
        int id;
        const wchar_t* name;
        int expectedId;
        const wchar_t* expectedName;
    };
    // Each row pairs an event's ID and class name with the fixed values the test requires, so a
    // renumbered or renamed event fails here.
    const Row rows[] = {
        {EventThread::EventID, EventThread::GetClassName(), 10030000, L"on_event_thread"},
        {EventThreadUrl::EventID, EventThreadUrl::GetClassName(), 10030001, L"on_event_thread_url"},
        {EventThreadCode::EventID, EventThreadCode::GetClassName(), 10030003,
         L"on_event_thread_code"},
        {EventThreadCodeMember::EventID, EventThreadCodeMember::GetClassName(), 10030004,
         L"on_event_thread_code_member"},
        {EventThreadCodeMemberChange::EventID, EventThreadCodeMemberChange::GetClassName(),
         10030005, L"on_event_thread_code_member_Change"},
        {EventThread_pay::EventID, EventThread_pay::GetClassName(), 10030010,
         L"on_event_thread_pay"},
        {EventThreadUrl_pay::EventID, EventThreadUrl_pay::GetClassName(), 10030011,
         L"on_event_thread_url_pay"},
        {EventThreadCodeMember_pay::EventID, EventThreadCodeMember_pay::GetClassName(), 10030014,
         L"on_event_thread_code_member_pay"},
        {EventThreadCodeMemberChange_pay::EventID, EventThreadCodeMemberChange_pay::GetClassName(),
         10030015, L"on_event_thread_code_member_Change_pay"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.id, row.expectedId);
        EXPECT_STREQ(row.name, row.expectedName);
    }
}

TEST_F(ThreadEvents, AWorkersTickReachesOnlyAWindowReportingTheViewId) {
    EventHost viewWindow(VIEW_WINDOW_ID);
    EventHost other(1234);
    // Adds the event ID to the set that FireThreadEvent delivers. Without this call the worker's
    // fires would be dropped.
    AddThreadEvent<EventThreadCode>();
    std::thread worker([&] {
        FireThreadEvent<EventThreadCode>(&other);       // sender ID 1234: not taken
        FireThreadEvent<EventThreadCode>(&viewWindow);  // sender ID 30000
    });
    // The worker is joined before checking, so any delivery made straight on the worker thread
    // would already show as a tick.
    worker.join();
    EXPECT_EQ(viewWindow.ticks + other.ticks, 0) << "delivered on the UI thread only";
    // Pumping runs the queued deliveries. Only the window reporting VIEW_WINDOW_ID counts its
    // event, which gives a total of 1.
    Driver().PumpIdle();
    EXPECT_EQ(viewWindow.ticks + other.ticks, 1);

    // After removal, a fire from another thread is dropped rather than queued, so the total stays
    // at 1.
    RemoveThreadEvent<EventThreadCode>();
    std::thread late([&] { FireThreadEvent<EventThreadCode>(&viewWindow); });
    late.join();
    Driver().PumpIdle();
    EXPECT_EQ(viewWindow.ticks + other.ticks, 1) << "an id no longer in the set is dropped";
}

}  // namespace
