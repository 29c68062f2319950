/*
 * Provides the core-test harness. UiThread is one thread running a queue of functions: Send blocks
 * for the result and runs inline on that thread, while Post only queues. WaitWithPump lets the UI
 * thread serve the queue while it waits. RecordingView logs every view call under its lock; Sent
 * calls hop to the UiThread and Direct calls run on the caller. Its Wait helpers block on the same
 * condition variable that Handle signals. Gate, WaitUntil and the CoreTest helpers supply sync
 * points, a simulated network and a reset of global user state.
 */
#include "support/core_harness.h"

#include <chrono>
#include <cstring>
#include <utility>

#include "tests/common/ip_db_builder.h"

namespace testsupport {

// --- UiThread -------------------------------------------------------------------------------

struct UiThread::Item {
    // One queued function. done is set after it runs, or by Stop when the item is dropped; a
    // dropped item keeps result 0.
    std::function<int()> fn;
    bool done = false;
    int result = 0;
};

// Blocks until Loop has stored its thread ID, so IsCurrent is correct as soon as the constructor
// returns.
UiThread::UiThread() {
    m_thread = std::thread([this] { Loop(); });
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_id != std::thread::id(); });
}

UiThread::~UiThread() {
    Stop();
    m_thread.join();
}

// Marks every queued item done, so blocked Send callers wake and return 0. Items are dropped
// unrun.
void UiThread::Stop() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopped = true;
    for (const auto& item : m_queue)
        item->done = true;
    m_queue.clear();
    m_changed.notify_all();
}

// The lock is taken because m_id is written by the loop thread.
bool UiThread::IsCurrent() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return std::this_thread::get_id() == m_id;
}

int UiThread::Send(std::function<int()> fn) {
    // Runs inline on the UI thread; queuing here would wait on itself.
    if (IsCurrent())
        return fn();
    auto item = std::make_shared<Item>();
    item->fn = std::move(fn);
    std::unique_lock<std::mutex> lock(m_lock);
    // After Stop, nothing more runs and Send returns 0.
    if (m_stopped)
        return 0;
    m_queue.push_back(item);
    m_changed.notify_all();
    // Woken either by RunOne after the function runs or by Stop.
    m_changed.wait(lock, [&] { return item->done; });
    return item->result;
}

void UiThread::Post(std::function<void()> fn) {
    auto item = std::make_shared<Item>();
    // Wrapped to return 0, so posted and sent functions share one queue.
    item->fn = [f = std::move(fn)] {
        f();
        return 0;
    };
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_stopped)
        return;
    m_queue.push_back(item);
    m_changed.notify_all();
}

// The lock is held on entry and exit but released while fn runs, so other threads can queue work
// and fn can post. Returns false when nothing ran.
bool UiThread::RunOne(std::unique_lock<std::mutex>& lock) {
    if (m_queue.empty() || m_stopped)
        return false;
    const std::shared_ptr<Item> item = m_queue.front();
    m_queue.pop_front();
    lock.unlock();
    const int result = item->fn();
    lock.lock();
    item->result = result;
    item->done = true;
    m_changed.notify_all();
    return true;
}

void UiThread::Loop() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_id = std::this_thread::get_id();
    m_changed.notify_all();
    while (!m_stopped) {
        if (!RunOne(lock))
            m_changed.wait(lock, [this] { return m_stopped || !m_queue.empty(); });
    }
}

// Off the UI thread this is a plain wait. On it, queued functions run between checks, with a 1 ms
// sleep when the queue is empty. A worker that Sends to the UI thread before signalling can
// therefore finish. For example, with ms = 100 the wait gives kWaitTimeout once 100 ms pass, even
// if work remains queued.
plat::DWORD UiThread::WaitWithPump(const plat::WaitHandle& handle, plat::DWORD ms) {
    if (!IsCurrent())
        return plat::WaitForSingleObject(handle, ms);
    const uint64_t start = plat::GetTickCount64();
    for (;;) {
        if (plat::WaitForSingleObject(handle, 0) == plat::kWaitObject0)
            return plat::kWaitObject0;
        if (ms != plat::kInfinite && plat::GetTickCount64() - start >= ms)
            return plat::kWaitTimeout;
        std::unique_lock<std::mutex> lock(m_lock);
        if (!RunOne(lock)) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

// --- RecordingView --------------------------------------------------------------------------

RecordingView::RecordingView(UiThread& ui, std::string name) : m_ui(ui), m_name(std::move(name)) {}

RecordingView::~RecordingView() = default;

// Replaces any earlier handler for op; an op with no handler returns 0.
void RecordingView::SetHandler(const std::string& op, Handler handler) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_handlers[op] = std::move(handler);
}

void RecordingView::SetResult(const std::string& op, int result) {
    SetHandler(op, [result](intptr_t, intptr_t) { return result; });
}

// Returns a copy taken under the lock, so callers can read it while calls continue.
std::vector<ViewCall> RecordingView::Calls() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
}

std::vector<ViewCall> RecordingView::CallsOf(const std::string& op) const {
    std::vector<ViewCall> out;
    for (const ViewCall& call : Calls()) {
        if (call.op == op)
            out.push_back(call);
    }
    return out;
}

std::vector<intptr_t> RecordingView::Codes(const std::string& op) const {
    std::vector<intptr_t> out;
    for (const ViewCall& call : CallsOf(op))
        out.push_back(call.code);
    return out;
}

// Empties the record but keeps the handlers.
void RecordingView::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.clear();
}

// The predicate runs under m_lock and is re-checked each time Handle signals. It returns false
// when the timeout passes with the predicate still false.
template <typename Pred>
bool RecordingView::WaitFor(Pred pred, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(); });
}

bool RecordingView::WaitForCall(const std::string& op, intptr_t code, int timeoutMs) const {
    return WaitForCallAfter(0, op, code, timeoutMs);
}

size_t RecordingView::CallCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls.size();
}

// Looks only at calls at index recorded or later. For example, take recorded = CallCount() == 3
// before an action: calls 0 to 2 cannot satisfy the wait.
bool RecordingView::WaitForCallAfter(size_t recorded, const std::string& op, intptr_t code,
                                     int timeoutMs) const {
    return WaitFor(
        [&] {
            for (size_t i = recorded; i < m_calls.size(); ++i) {
                if (m_calls[i].op == op && m_calls[i].code == code)
                    return true;
            }
            return false;
        },
        timeoutMs);
}

// Counts every call of op since the last Clear, not only new ones.
bool RecordingView::WaitForCount(const std::string& op, size_t count, int timeoutMs) const {
    return WaitFor(
        [&] {
            size_t n = 0;
            for (const ViewCall& call : m_calls)
                n += call.op == op ? 1 : 0;
            return n >= count;
        },
        timeoutMs);
}

void RecordingView::MarkDestroyed() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_destroyed = true;
}

bool RecordingView::IsDestroyed() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_destroyed;
}

int RecordingView::Sent(const char* op, intptr_t code, intptr_t value) {
    // Checked again inside the queued function, because the view may be marked destroyed while the
    // call waits in the queue.
    if (IsDestroyed())
        return 0;
    return m_ui.Send([this, op, code, value] {
        if (IsDestroyed())
            return 0;
        return Handle(op, code, value);
    });
}

int RecordingView::Direct(const char* op, intptr_t code, intptr_t value) {
    if (IsDestroyed())
        return 0;
    return Handle(op, code, value);
}

// The handler is copied out under the lock and run without it, so a handler may call Calls or
// other locked methods without deadlocking.
int RecordingView::Handle(const char* op, intptr_t code, intptr_t value) {
    const bool onUiThread = m_ui.IsCurrent();
    Handler handler;
    size_t index = 0;
    {
        // Recorded when the call begins, so a test can see a call that is still running.
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_handlers.find(op);
        if (found != m_handlers.end())
            handler = found->second;
        index = m_calls.size();
        // The result stays 0 until the handler returns.
        m_calls.push_back(ViewCall{op, code, value, 0, onUiThread});
        m_changed.notify_all();
    }
    const int result = handler ? handler(code, value) : 0;
    std::lock_guard<std::mutex> guard(m_lock);
    // Clear may run while the handler runs. The check keeps the result from landing out of range
    // or on a different call.
    if (index < m_calls.size() && m_calls[index].op == op)
        m_calls[index].result = result;
    return result;
}

// OnUpdateInstallResult, OnAccountsLoaded, OnNodeListFilter, OnMainValue and OnSelectedNode run
// Direct on the caller's thread; the rest go through Sent. Only OnUpdateCheckState returns the
// handler's result.
void RecordingView::OnUpdateInstallResult(intptr_t code, intptr_t value) {
    Direct(kOnUpdateInstallResult, code, value);
}
void RecordingView::OnAccountsLoaded(intptr_t code, intptr_t value) {
    Direct(kOnAccountsLoaded, code, value);
}
int RecordingView::OnUpdateCheckState(intptr_t code, intptr_t value) {
    return Sent(kOnUpdateCheckState, code, value);
}
void RecordingView::OnUpdateProgress(intptr_t code, intptr_t value) {
    Sent(kOnUpdateProgress, code, value);
}
void RecordingView::OnLoginResult(intptr_t code, intptr_t value) {
    Sent(kOnLoginResult, code, value);
}
void RecordingView::OnConnectionEvent(intptr_t code, intptr_t value) {
    Sent(kOnConnectionEvent, code, value);
}
void RecordingView::OnNodeListState(intptr_t code, intptr_t value) {
    Sent(kOnNodeListState, code, value);
}
void RecordingView::OnNotice(intptr_t code, intptr_t value) {
    Sent(kOnNotice, code, value);
}
void RecordingView::OnNodeListFilter(intptr_t code, intptr_t value) {
    Direct(kOnNodeListFilter, code, value);
}
void RecordingView::OnMainValue(intptr_t code, intptr_t value) {
    Direct(kOnMainValue, code, value);
}
void RecordingView::OnNodeSelected(intptr_t code, intptr_t value) {
    Sent(kOnNodeSelected, code, value);
}
void RecordingView::OnSelectedNode(intptr_t code, intptr_t value) {
    Direct(kOnSelectedNode, code, value);
}

// --- Utilities ------------------------------------------------------------------------------

bool Gate::Wait(int timeoutMs) {
    // Marks the gate as reached before blocking, so another thread can see through Reached that
    // this one arrived. Returns false when the timeout passes before Open.
    std::unique_lock<std::mutex> lock(m_lock);
    m_reached = true;
    m_changed.notify_all();
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return m_open; });
}

// Releases every current and later Wait, because m_open is never reset.
void Gate::Open() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_open = true;
    m_changed.notify_all();
}

bool Gate::Reached() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_reached;
}

// Polls every 2 ms. A predicate that is already true returns true at once, even with a zero
// timeout.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string SampleIpDatabase() {
    return ipdbtest::BuildImage(ipdbtest::SampleRecords());
}

// Fills only id, name, IP, a fixed latency text and the first mode flag; other fields keep their
// defaults.
ProxyNode ConnectNode(const wchar_t* id, const wchar_t* name, const wchar_t* ip) {
    ProxyNode node;
    node.id = id;
    node.server_name = name;
    node.server_ip = ip;
    node.latency_text = L"12ms";
    node.mode_supported[0] = 1;
    return node;
}

// --- CoreTest -------------------------------------------------------------------------------

int CoreTest::ConnectedTunnels() {
    // Counts the simulated RAS connections whose state is "connected".
    int count = 0;
    for (const plat::sim::ras::Connection& c : plat::sim::ras::List())
        count += c.state == "connected" ? 1 : 0;
    return count;
}

// The adapter uses kEthIndex, the interface index that BaseRoutes gives its routes.
plat::IpAdapterInfo CoreTest::EthernetAdapter() {
    plat::IpAdapterInfo adapter;
    adapter.adapterName = "eth0";
    adapter.description = "eth0";
    adapter.addressLength = 6;
    const plat::BYTE mac[6] = {0x00, 0x16, 0x3e, 0x12, 0x34, 0x56};
    std::memcpy(adapter.address, mac, sizeof mac);
    adapter.index = kEthIndex;
    adapter.type = plat::kIfTypeEthernet;
    adapter.ipAddress = "192.168.2.10";
    adapter.ipMask = "255.255.255.0";
    return adapter;
}

// A default route through the gateway and a direct route for the local subnet, both on kEthIndex
// with metric 100.
std::vector<plat::MibIpForwardRow> CoreTest::BaseRoutes() {
    auto row = [](plat::DWORD dest, plat::DWORD mask, plat::DWORD nextHop) {
        plat::MibIpForwardRow r;
        r.dwForwardDest = dest;
        r.dwForwardMask = mask;
        r.dwForwardNextHop = nextHop;
        r.dwForwardIfIndex = kEthIndex;
        // A zero next hop marks an on-link route as direct; any other next hop makes it indirect.
        r.dwForwardType = nextHop == 0 ? plat::kRouteTypeDirect : plat::kRouteTypeIndirect;
        r.dwForwardProto = plat::kRouteProtoNetmgmt;
        r.dwForwardMetric1 = 100;
        return r;
    };
    // Network byte order as inet_addr gives it: 192.168.2.1 is 0x0102A8C0.
    return {row(0, 0, 0x0102A8C0u), row(0x0002A8C0u, 0x00FFFFFFu, 0)};
}

// Returns every listed global to its empty or default value and closes the areas thread handle, so
// state left by one test cannot reach the next.
void CoreTest::ResetUserState() {
    g_userInfo = UserInfo();
    g_strUserName.Empty();
    g_strPassword.Empty();
    g_strEncPassword.clear();
    g_strUserId.Empty();
    g_strToken.Empty();
    g_strExpireTime.Empty();
    g_strLoginMsg.Empty();
    g_strClientIp.Empty();
    g_strLastLoginName.Empty();
    g_strLoginParam.Empty();
    g_strLoginBody.Empty();
    g_strLocalProvince.Empty();
    g_strPublicIp.Empty();
    g_strPublicIpLocation.Empty();
    g_bConnected = 0;
    g_bFastHttpTimeout = 0;
    g_hAreasThread.Close();
}

}  // namespace testsupport
