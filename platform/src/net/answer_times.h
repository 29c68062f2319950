// How long a DNS server takes to answer, measured as TCP measures a link (a smoothed answer
// time and its spread), and the wait after which a query to it is taken as lost: the smoothed
// time and four spreads, or `least` if that is more (a server whose answers always take the
// same time still has a little jitter), to `most` at most; before any answer a first wait,
// longer than a forwarder's slow upstream takes.
#pragma once

#include <chrono>

namespace plat::net::detail {

class AnswerTimes {
public:
    using Duration = std::chrono::steady_clock::duration;

    // `least`: the least margin over the smoothed time.
    AnswerTimes(Duration first, Duration least, Duration most)
        : m_first(first), m_least(least), m_most(most) {}

    // One answer, this long after its query.
    void Add(Duration took);
    bool Measured() const { return m_measured; }
    // How long a query waits for its answer before it is taken as lost.
    Duration Wait() const;

private:
    Duration m_first;
    Duration m_least;
    Duration m_most;
    bool m_measured = false;
    Duration m_smoothed{};
    Duration m_spread{};
};

}  // namespace plat::net::detail
