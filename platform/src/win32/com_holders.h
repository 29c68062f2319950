// Holders of COM resources, each freed when the holder ends: an interface pointer, COM for a
// thread, a text variant.
#pragma once

#include <objbase.h>
#include <oleauto.h>

namespace plat::win32com {

// A COM interface pointer released when the holder ends.
template <typename T>
class Com {
public:
    Com() = default;
    ~Com() {
        if (m_p)
            m_p->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;

    T* operator->() const { return m_p; }
    T* get() const { return m_p; }
    // The place a call fills; what the holder held before is released first.
    T** out() {
        if (m_p) {
            m_p->Release();
            m_p = nullptr;
        }
        return &m_p;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }

private:
    T* m_p = nullptr;
};

// COM for the calling thread while the holder lives, in a single-threaded apartment; a thread
// that has COM in another model already keeps it.
class ComScope {
public:
    ComScope() : m_hr(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(m_hr))
            ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

    bool ok() const { return SUCCEEDED(m_hr) || m_hr == RPC_E_CHANGED_MODE; }
    HRESULT result() const { return m_hr; }

private:
    const HRESULT m_hr;
};

// A text variant (a BSTR) freed when the holder ends.
class TextVariant {
public:
    explicit TextVariant(const wchar_t* text) {
        ::VariantInit(&m_v);
        m_v.vt = VT_BSTR;
        m_v.bstrVal = ::SysAllocString(text);
    }
    ~TextVariant() { ::VariantClear(&m_v); }
    TextVariant(const TextVariant&) = delete;
    TextVariant& operator=(const TextVariant&) = delete;

    bool ok() const { return m_v.bstrVal != nullptr; }
    const VARIANT& get() const { return m_v; }

private:
    VARIANT m_v;
};

}  // namespace plat::win32com
