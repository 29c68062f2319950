// Base of every kit object that XML names by a tag: windows, controls and skins.
//
// A class declares its tag and its base class with SOUI_CLASS_NAME; the class
// test IsClass walks the C++ base chain, so "buttonex" also is an "imgbtn", a
// "button" and a "window". Attributes are set as texts: SetAttributeW is the
// virtual each class extends (unknown names go to the base class and end in
// E_FAIL); OnAttribute runs after a handled attribute.
#pragma once

#include <map>

#include "kit/sstring.h"
#include "kit/wtypes.h"

namespace SOUI {

// Object kinds of the class factory.
enum SObjectType : int {
    kObjectUndef = 0,
    kObjectWindow = 1,
    kObjectSkin = 2,
};

namespace detail {
// Tags compare without regard to ASCII case.
bool SameClassName(const wchar_t* a, const wchar_t* b);
}  // namespace detail

#define SOUI_CLASS_NAME(theClass, baseClass, classTag)                                  \
public:                                                                                 \
    static const wchar_t* GetClassName() {                                              \
        return classTag;                                                                \
    }                                                                                   \
    static const wchar_t* BaseClassName() {                                             \
        return baseClass::GetClassName();                                               \
    }                                                                                   \
    const wchar_t* GetObjectClass() const override {                                    \
        return classTag;                                                                \
    }                                                                                   \
    BOOL IsClass(const wchar_t* name) const override {                                  \
        return SOUI::detail::SameClassName(classTag, name) || baseClass::IsClass(name); \
    }

class SObject {
public:
    SObject() = default;
    virtual ~SObject() = default;
    SObject(const SObject&) = delete;
    SObject& operator=(const SObject&) = delete;

    static const wchar_t* GetClassName() { return L"object"; }
    static const wchar_t* BaseClassName() { return L""; }
    static int GetClassType() { return kObjectUndef; }

    virtual const wchar_t* GetObjectClass() const { return GetClassName(); }
    virtual BOOL IsClass(const wchar_t* name) const;
    virtual int GetObjectType() const { return kObjectUndef; }

    // Identity used by events: windows override both.
    virtual int GetID() const { return 0; }
    virtual LPCWSTR GetName() const { return L""; }

    // Sets an attribute from its text; S_OK or S_FALSE when handled, E_FAIL when
    // the name is unknown. bLoading is set while a layout is being read.
    virtual HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading);
    // Runs after an attribute was handled, with its result; returns the result.
    virtual HRESULT OnAttribute(const SStringW& name, const SStringW& value, BOOL bLoading,
                                HRESULT hr);

    // Sets an attribute and keeps its text for GetAttribute when it was handled.
    HRESULT SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading = FALSE);

    // The text an attribute was last set to through SetAttribute; false when never.
    // Windows answer live values ("show", "enable", "text" ...) first.
    virtual bool GetAttribute(const SStringW& name, SStringW* value) const;

private:
    std::map<SStringW, SStringW> m_attrText;  // keys in lower case
};

// Casts to T when the object passes T's class test.
template <class T>
T* sobj_cast(SObject* obj) {
    if (obj && obj->IsClass(T::GetClassName()))
        return dynamic_cast<T*>(obj);
    return nullptr;
}
template <class T>
const T* sobj_cast(const SObject* obj) {
    if (obj && obj->IsClass(T::GetClassName()))
        return dynamic_cast<const T*>(obj);
    return nullptr;
}

}  // namespace SOUI
