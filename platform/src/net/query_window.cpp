#include "platform/src/net/query_window.h"

#include <algorithm>

namespace plat::net::detail {

QueryWindow::QueryWindow(size_t first, size_t least, size_t most)
    : m_least(static_cast<double>(least)),
      m_most(static_cast<double>(most)),
      m_size(static_cast<double>(first)),
      m_threshold(static_cast<double>(most)) {}

void QueryWindow::Turn(Clock::time_point now, Clock::duration round) {
    if (!m_started) {
        m_started = true;
        m_roundStart = now;
        return;
    }
    if (now - m_roundStart < round)
        return;
    // A round with no event at all leaves nothing to weigh.
    m_previous = now - m_roundStart < round * 2 ? m_current : Counts{};
    m_current = Counts{};
    m_roundStart = now;
}

void QueryWindow::Answered(Clock::time_point now, Clock::duration round) {
    Turn(now, round);
    m_current.answers += 1;
    m_size += m_size < m_threshold ? 1 : 1 / m_size;
    m_size = std::min(m_size, m_most);
}

void QueryWindow::Overloaded(Clock::time_point now, Clock::duration round) {
    Turn(now, round);
    m_current.overloads += 1;
    // The last round's share: the part of the previous one that lies within it.
    const double passed = std::chrono::duration<double>(now - m_roundStart).count() /
                          std::max(std::chrono::duration<double>(round).count(), 1e-9);
    const double weight = std::max(0.0, 1 - passed);
    const double answers = m_current.answers + m_previous.answers * weight;
    const double overloads = m_current.overloads + m_previous.overloads * weight;
    if (overloads <= answers)
        return;
    if (m_hasHalved && now - m_halved < round)
        return;  // once a round
    m_hasHalved = true;
    m_before = m_size;
    m_halved = now;
    // Half, and no more than the resolver answered in the round: a rate limit's pace.
    m_threshold = std::max(std::min(m_size / 2, answers), m_least);
    m_size = m_threshold;
}

void QueryWindow::LateAnswer(Clock::time_point sent) {
    if (!m_hasHalved || m_before <= 0 || sent >= m_halved)
        return;
    m_size = std::max(m_size, m_before);
    m_threshold = std::max(m_threshold, m_before);
    m_before = 0;
}

}  // namespace plat::net::detail
