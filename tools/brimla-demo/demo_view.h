// A view that prints what the controller tells the windows and lets the demo wait for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "service/i_view.h"

class DemoView : public IView {
public:
    // showConnection false: connection events are taken silently (the second window of the
    // broadcast list).
    explicit DemoView(bool showConnection) : m_showConnection(showConnection) {}

    void OnLoginResult(intptr_t code, intptr_t value) override;
    void OnConnectionEvent(intptr_t code, intptr_t value) override;
    void OnNodeListState(intptr_t code, intptr_t value) override;
    void OnNodeSelected(intptr_t code, intptr_t value) override;

    // Waits (real time) until one of the codes came for the operation; the code, or -1.
    intptr_t WaitFor(const std::string& op, const std::vector<intptr_t>& codes, int seconds);

private:
    void Record(const std::string& op, intptr_t code);

    const bool m_showConnection;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::pair<std::string, intptr_t>> m_calls;
    size_t m_seen = 0;
};
