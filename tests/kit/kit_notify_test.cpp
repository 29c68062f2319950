// The notify centre: worker events delivered on the UI thread.
#include <atomic>
#include <thread>

#include "kit_fixture.h"

namespace {

using namespace SOUI;
using kit_test::KitTest;

// Offset from EVT_EXTERNAL_BEGIN.
constexpr int EVT_TEST_TICK = EVT_EXTERNAL_BEGIN + 30003;

// Counts EventTestTick objects alive, so tests can check that delivered and dropped events are all
// freed.
std::atomic<int> g_alive{0};

// A tick event that carries its firing index and is tracked by g_alive.
class EventTestTick : public TplEventArgs<EventTestTick> {
public:
    static constexpr int EventID = EVT_TEST_TICK;
    static const wchar_t* GetClassName() { return L"on_event_test_tick"; }
    EventTestTick(SObject* sender, int index) : TplEventArgs(sender), index(index) { ++g_alive; }
    ~EventTestTick() override { --g_alive; }
    int index;
};

// A window reporting the view id, with its event map registered for its life.
class ViewWindow : public SHostWnd, public TAutoEventMapReg<ViewWindow> {
public:
    // Every ViewWindow reports 30000, and _HandleEvent accepts only events whose idFrom is 30000.
    int GetID() const override { return 30000; }
    std::vector<int> got;
    // When false, _HandleEvent returns FALSE so the next window's event map also gets the event.
    bool handle = true;
    std::function<void(int)> onTick;
    BOOL _HandleEvent(EventArgs* evt) override {
        if (evt->GetID() != EVT_TEST_TICK || evt->idFrom != 30000)
            return FALSE;
        const int index = static_cast<EventTestTick*>(evt)->index;
        got.push_back(index);
        if (onTick)
            onTick(index);
        return handle ? TRUE : FALSE;
    }
};

class NotifyTest : public KitTest {
protected:
    // Each test gets a fresh centre and a zeroed g_alive.
    void SetUp() override {
        KitTest::SetUp();
        g_alive = 0;
        centre = std::make_unique<SNotifyCenter>();
    }
    void TearDown() override {
        // The centre goes before the base teardown; then any event still alive fails the check.
        centre.reset();
        KitTest::TearDown();
        EXPECT_EQ(g_alive, 0);
    }
    // Queues the event, then releases the reference taken by new.
    static void Fire(SObject* sender, int index) {
        auto* evt = new EventTestTick(sender, index);
        SNotifyCenter::FireEventAsync(evt);
        evt->Release();
    }
    std::unique_ptr<SNotifyCenter> centre;
};

TEST_F(NotifyTest, SubscribersFirstThenEventMapsUntilOneHandles) {
    std::vector<std::wstring> order;
    ViewWindow first, second;
    first.onTick = [&](int) { order.push_back(L"first"); };
    second.onTick = [&](int) { order.push_back(L"second"); };
    // Returns true, yet the event maps below still run after it.
    SNotifyCenter::subscribeEvent(EVT_TEST_TICK, Subscriber([&](EventArgs*) {
                                      order.push_back(L"subscriber");
                                      return true;
                                  }));
    SNotifyCenter::addEvent(EVT_TEST_TICK, L"on_event_test_tick");
    std::thread worker([&] { Fire(&first, 0); });
    worker.join();
    EXPECT_TRUE(order.empty());  // delivered on the UI thread only
    driver->PumpIdle();
    EXPECT_EQ(order, (std::vector<std::wstring>{L"subscriber", L"first"}));
    // Once first declines, delivery goes on to second.
    first.handle = false;
    order.clear();
    Fire(&first, 1);
    driver->PumpIdle();
    EXPECT_EQ(order, (std::vector<std::wstring>{L"subscriber", L"first", L"second"}));
}

TEST_F(NotifyTest, EventsWhoseIdLeftTheSetAreDropped) {
    ViewWindow view;
    SNotifyCenter::addEvent(EVT_TEST_TICK, L"on_event_test_tick");
    SNotifyCenter::addEvent(EVT_TEST_TICK, L"again");  // present already: nothing changes
    EXPECT_TRUE(SNotifyCenter::isEventAdded(EVT_TEST_TICK));
    view.onTick = [](int index) {
        // Removing the id while index 57 is handled stops the rest. Indices 0 to 57 are delivered
        // (58 events) and 58 to 60 are dropped.
        if (index == 57)
            SNotifyCenter::removeEvent(EVT_TEST_TICK);
    };
    std::thread worker([&] {
        for (int i = 0; i <= 60; ++i)
            Fire(&view, i);
    });
    worker.join();
    driver->PumpIdle();
    ASSERT_EQ(view.got.size(), 58u);
    EXPECT_EQ(view.got.back(), 57);
    EXPECT_EQ(g_alive, 0);  // the dropped ones were freed too
    // An id removed before its events are delivered drops them all.
    SNotifyCenter::addEvent(EVT_TEST_TICK, L"on_event_test_tick");
    Fire(&view, 100);
    // Removed before pumping, so the queued event with index 100 is dropped.
    SNotifyCenter::removeEvent(EVT_TEST_TICK);
    driver->PumpIdle();
    EXPECT_EQ(view.got.back(), 57);
}

TEST_F(NotifyTest, ManyThreadsFireAndChangeTheSet) {
    ViewWindow view;
    SNotifyCenter::addEvent(EVT_TEST_TICK, L"on_event_test_tick");
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < 100; ++i) {
                Fire(&view, w * 1000 + i);
                // Adding and removing other ids while firing must not lose any tick: 4 threads
                // times 100 gives 400.
                SNotifyCenter::addEvent(EVT_EXTERNAL_BEGIN + w, L"other");
                SNotifyCenter::removeEvent(EVT_EXTERNAL_BEGIN + w);
            }
            ++finished;
        });
    // Pumps until all workers finished and all 400 ticks arrived.
    EXPECT_TRUE(driver->PumpUntil([&] { return finished == 4 && view.got.size() == 400u; }));
    for (auto& t : workers)
        t.join();
    // Each thread's events arrive in the order it fired them.
    for (int w = 0; w < 4; ++w) {
        int last = -1;
        for (int v : view.got)
            if (v / 1000 == w) {
                EXPECT_GT(v % 1000, last);
                last = v % 1000;
            }
    }
}

TEST_F(NotifyTest, SenderIdIsKeptAfterTheWindowIsGone) {
    SNotifyCenter::addEvent(EVT_TEST_TICK, L"on_event_test_tick");
    int idFrom = 0;
    SNotifyCenter::subscribeEvent(EVT_TEST_TICK, Subscriber([&](EventArgs* e) {
                                      idFrom = e->idFrom;
                                      return true;
                                  }));
    {
        ViewWindow gone;
        // Fired, then the window is destroyed before delivery.
        Fire(&gone, 1);
    }  // its event map is unregistered with it
    driver->PumpIdle();
    // The subscriber still sees the sender's id 30000.
    EXPECT_EQ(idFrom, 30000);
}

TEST_F(NotifyTest, FiringAfterTheCentreIsGoneIsHarmless) {
    ViewWindow view;
    SNotifyCenter::addEvent(EVT_TEST_TICK, L"on_event_test_tick");
    Fire(&view, 1);  // pending when the centre goes
    // Destroying the centre frees the pending event at once.
    centre.reset();
    EXPECT_EQ(g_alive, 0);
    std::thread late([&] {
        // Static calls after the centre is gone do nothing and deliver nothing.
        Fire(&view, 2);
        SNotifyCenter::addEvent(EVT_TEST_TICK, L"x");
        SNotifyCenter::removeEvent(EVT_TEST_TICK);
    });
    late.join();
    driver->PumpIdle();
    EXPECT_TRUE(view.got.empty());
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(SNotifyCenter::getSingletonPtr(), nullptr);
}

}  // namespace
