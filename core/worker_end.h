// A worker's completion steps, run however its job ends: they run when the guard leaves scope,
// an exception passing through included, and are told whether one is. Whatever they let out is
// dropped (they may run while an exception unwinds).
//
//   const CWorkerEnd end([this](bool thrown) { m_bRunning = 0; });
#pragma once

#include <exception>
#include <utility>

template <typename Fn>
class CWorkerEnd {
public:
    explicit CWorkerEnd(Fn steps)
        : m_steps(std::move(steps)), m_exceptions(std::uncaught_exceptions()) {}
    ~CWorkerEnd() {
        const bool thrown = std::uncaught_exceptions() > m_exceptions;
        try {
            m_steps(thrown);
        } catch (...) {
        }
    }
    CWorkerEnd(const CWorkerEnd&) = delete;
    CWorkerEnd& operator=(const CWorkerEnd&) = delete;

private:
    Fn m_steps;
    const int m_exceptions;
};
