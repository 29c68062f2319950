#include "app/background_work.h"

#include <system_error>
#include <thread>
#include <utility>

namespace SOUI {
namespace detail {

void SBackgroundWork::Run(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_running;
    }
    auto end = [this] {
        std::lock_guard<std::mutex> guard(m_lock);
        --m_running;
        m_ended.notify_all();
    };
    try {
        std::thread([work = std::move(work), end]() mutable {
            work();
            work = nullptr;  // what it holds goes before the wait ends
            end();
        }).detach();
    } catch (const std::system_error&) {
        end();
    }
}

void SBackgroundWork::Wait() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_ended.wait(guard, [this] { return m_running == 0; });
}

}  // namespace detail
}  // namespace SOUI
