// How many queries a batch of lookups may have sent and not yet answered (nor taken as lost),
// over all its servers, paced as TCP paces a link. The window starts at `first`, grows by one
// for each answer up to a threshold and by one for each window's worth of answers after it,
// and stays within [least, most]. When over the last round (an answer wait of the batch) a
// resolver lost or refused more queries than it answered, it is overloaded: the window halves,
// and comes down to what it answered in that round if that is less (the pace of a rate
// limit), once a round. An answer
// that comes after its query was taken as lost, sent before the last halving, shows that the
// answers were only slow: the window that halving took is given back.
#pragma once

#include <chrono>
#include <cstddef>

namespace plat::net::detail {

class QueryWindow {
public:
    using Clock = std::chrono::steady_clock;

    QueryWindow(size_t first, size_t least, size_t most);

    size_t Size() const { return static_cast<size_t>(m_size); }

    // An answer, now; `round` is the batch's answer wait.
    void Answered(Clock::time_point now, Clock::duration round);
    // A query taken as lost, or refused by a server that answers others.
    void Overloaded(Clock::time_point now, Clock::duration round);
    // An answer of a query taken as lost, which was sent at `sent`.
    void LateAnswer(Clock::time_point sent);

private:
    // Starts a new round when the current one is over.
    void Turn(Clock::time_point now, Clock::duration round);

    struct Counts {
        double answers = 0;
        double overloads = 0;
    };

    double m_least;
    double m_most;
    double m_size;
    double m_threshold;
    Counts m_current;
    Counts m_previous;
    Clock::time_point m_roundStart{};
    bool m_started = false;
    // The last halving: when, and the size before it (0 once given back).
    bool m_hasHalved = false;
    Clock::time_point m_halved{};
    double m_before = 0;
};

}  // namespace plat::net::detail
