/*
 * Each callback prints a line. Every callback except node selection then appends (operation, code)
 * to m_calls under m_lock and wakes waiters. WaitFor reads that log through the shared cursor
 * m_seen. The cursor only moves forward and passes over entries that do not match, so waits must
 * come in the order the events are expected: an event skipped by one wait is never seen by a later
 * one. A view built with showConnection false neither prints nor records connection events.
 */
#include "tools/brimla-demo/demo_view.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/core_states.h"
#include "core/proxy_status_info.h"
#include "platform/text.h"
#include "service/proxy_node.h"

namespace {

std::string Utf8(const SOUI::SStringW& text) {
    return plat::WideToUtf8(text.str());
}

}  // namespace

void DemoView::OnLoginResult(intptr_t code, intptr_t) {
    std::printf("  [view] log-in result %d\n", static_cast<int>(code));
    Record("login", code);
}

void DemoView::OnConnectionEvent(intptr_t code, intptr_t value) {
    if (!m_showConnection)
        return;
    switch (code) {
        case CONN_STATE_CONNECTING:
        case CONN_STATE_CONNECTED:
        case CONN_EVENT_IPINFO: {
            // For these three codes, value carries a ProxyStatusInfo pointer; for a dropped
            // connection it carries a wide string instead.
            const auto* info = reinterpret_cast<const ProxyStatusInfo*>(value);
            std::printf("  [view] connection event %d: %s, %s, %s\n", static_cast<int>(code),
                        Utf8(info->strName).c_str(), Utf8(info->strLatency).c_str(),
                        Utf8(info->strModeName).c_str());
            break;
        }
        case CONN_EVENT_DROPPED:
            std::printf("  [view] connection event 6: %s\n",
                        plat::WideToUtf8(reinterpret_cast<const wchar_t*>(value)).c_str());
            break;
        default:
            std::printf("  [view] connection event %d (%ld)\n", static_cast<int>(code),
                        static_cast<long>(value));
            break;
    }
    Record("connection", code);
}

void DemoView::OnNodeListState(intptr_t code, intptr_t) {
    std::printf("  [view] node list state %d\n", static_cast<int>(code));
    Record("nodes", code);
}

void DemoView::OnNodeSelected(intptr_t code, intptr_t) {
    // Here the node pointer arrives in code, not value, and null means there is none. Nothing is
    // recorded, so WaitFor cannot wait for this callback.
    if (const auto* node = reinterpret_cast<const ProxyNode*>(code))
        std::printf("  [view] node chosen: %s (%s)\n", Utf8(node->server_name).c_str(),
                    plat::WideToUtf8(node->server_ip).c_str());
    else
        std::printf("  [view] no node to connect to\n");
}

intptr_t DemoView::WaitFor(const std::string& op, const std::vector<intptr_t>& codes, int seconds) {
    std::unique_lock<std::mutex> lock(m_lock);
    intptr_t found = -1;
    // The predicate runs under the lock on each wake-up; on timeout, found stays -1.
    m_changed.wait_for(lock, std::chrono::seconds(seconds), [&] {
        for (; m_seen < m_calls.size(); ++m_seen) {
            const auto& call = m_calls[m_seen];
            if (call.first == op &&
                std::find(codes.begin(), codes.end(), call.second) != codes.end()) {
                found = call.second;
                // Returning skips the loop's own increment, so the matched entry is stepped over
                // here and not matched again.
                ++m_seen;
                return true;
            }
        }
        return false;
    });
    return found;
}

void DemoView::Record(const std::string& op, intptr_t code) {
    // Flushing before the entry is published puts the printed line out before a waiter goes on.
    std::fflush(stdout);
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.emplace_back(op, code);
    m_changed.notify_all();
}
