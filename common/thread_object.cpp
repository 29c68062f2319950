#include "common/thread_object.h"

#include <cstdio>
#include <exception>

#include "common/crash_guard.h"
#include "common/masked_logger.h"

CThreadObject::CThreadObject()
    : m_hRunning(plat::EventHandle::Create(true, false)),
      m_hStop(plat::EventHandle::Create(true, false)),
      m_hStarted(plat::EventHandle::Create(true, false)) {}

CThreadObject::~CThreadObject() {
    if (IsRunning()) {
        EndThread(kDestroyWaitMs);
        if (!m_hThread.Wait(0)) {
            g_logger->Warn(L"CThreadObject: thread still running after %u ms, waiting for it",
                           kDestroyWaitMs);
            m_hThread.Wait(plat::kInfinite);
        }
    }
}

int CThreadObject::BeginThread() {
    if (IsRunning())
        return 0;
    m_hStarted.Reset();
    // The previous thread, if any, has left Run; its handle is replaced.
    m_hThread = plat::ThreadHandle::Start([this]() -> plat::DWORD { return ThreadProc(this); });
    if (!m_hThread)
        return 0;
    return m_hStarted.Wait(plat::kInfinite) ? 1 : 0;
}

unsigned CThreadObject::ThreadProc(CThreadObject* object) {
    // Local copies: once the running event is reset the owner may go, so the routine touches
    // nothing of the object after that.
    const plat::EventHandle running = object->m_hRunning;
    running.Set();
    object->m_hStop.Reset();
    object->m_hStarted.Set();
    int result = -1;
    bool failed = false;
    char failure[256] = {};  // the exception's text, kept without allocating
    try {
        result = object->Run();
    } catch (const std::exception& e) {
        failed = true;
        std::snprintf(failure, sizeof(failure), "%s", e.what());
    } catch (...) {
        failed = true;
    }
    running.Reset();
    // A Run that threw ends like one that returned -1, and says why.
    if (failed)
        ReportThreadFailure(failure);
    return static_cast<unsigned>(result);
}

int CThreadObject::EndThread(plat::DWORD ms) {
    if (!IsRunning())
        return 1;
    m_hStop.Set();
    if (m_hThread.Wait(ms))
        m_hThread.Close();
    return 1;
}

bool CThreadObject::IsRunning() const {
    return m_hRunning.IsSet();
}

bool CThreadObject::IsStopRequested() const {
    return m_hStop.IsSet();
}
