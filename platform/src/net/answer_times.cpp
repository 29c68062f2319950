/*
 * Keeps a smoothed answer time and spread (gains 1/8 and 1/4) and turns them into a wait capped at
 * `most`.
 */
#include "platform/src/net/answer_times.h"

#include <algorithm>

namespace plat::net::detail {

void AnswerTimes::Add(Duration took) {
    took = std::max(took, Duration::zero());
    if (!m_measured) {
        m_measured = true;
        m_smoothed = took;
        m_spread = took / 2;
        return;
    }
    const Duration gap = took > m_smoothed ? took - m_smoothed : m_smoothed - took;
    // The gap uses the old smoothed time: spread 20 ms, smoothed 40, took 48 gives spread 17,
    // smoothed 41.
    m_spread = (m_spread * 3 + gap) / 4;
    m_smoothed = (m_smoothed * 7 + took) / 8;
}

AnswerTimes::Duration AnswerTimes::Wait() const {
    if (!m_measured)
        return m_first;
    return std::min(m_smoothed + std::max(m_spread * 4, m_least), m_most);
}

}  // namespace plat::net::detail
