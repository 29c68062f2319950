// Reference counting of kit objects that are handed between owners (events,
// adapters, bitmaps): a new object starts with one reference, owned by its
// creator; Release frees it when the last reference goes. Counts are atomic.
#pragma once

#include <atomic>
#include <utility>

namespace SOUI {

class IObjRef {
public:
    virtual ~IObjRef() = default;
    virtual long AddRef() = 0;
    virtual long Release() = 0;
};

// Adds an atomic count to the interface T (which derives from IObjRef).
template <class T>
class TObjRefImpl : public T {
public:
    TObjRefImpl() = default;
    TObjRefImpl(const TObjRefImpl&) = delete;
    TObjRefImpl& operator=(const TObjRefImpl&) = delete;

    long AddRef() override { return ++m_cRef; }
    long Release() override {
        const long left = --m_cRef;
        if (left == 0)
            OnFinalRelease();
        return left;
    }
    long RefCount() const { return m_cRef.load(); }

protected:
    virtual void OnFinalRelease() { delete this; }

private:
    std::atomic<long> m_cRef{1};
};

// Holds one reference.
template <class T>
class SAutoRefPtr {
public:
    SAutoRefPtr() = default;
    // Takes a new reference to p (addRef false: adopts the caller's reference).
    SAutoRefPtr(T* p, bool addRef = true) : m_p(p) {  // NOLINT(google-explicit-constructor)
        if (m_p && addRef)
            m_p->AddRef();
    }
    SAutoRefPtr(const SAutoRefPtr& o) : SAutoRefPtr(o.m_p) {}
    SAutoRefPtr(SAutoRefPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~SAutoRefPtr() { reset(); }
    SAutoRefPtr& operator=(SAutoRefPtr o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }

    void reset() {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const T* p) const { return m_p == p; }
    bool operator!=(const T* p) const { return m_p != p; }

private:
    T* m_p = nullptr;
};

}  // namespace SOUI
