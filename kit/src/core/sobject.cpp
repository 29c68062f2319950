/*
 * SetAttribute lets the virtual SetAttributeW apply a value, and only when that succeeds records
 * the text under the lower-cased name so that GetAttribute can return it later. Class names are
 * compared case-insensitively, and a null name never matches.
 */
#include "kit/sobject.h"

#include "platform/text.h"

namespace SOUI {

namespace detail {

bool SameClassName(const wchar_t* a, const wchar_t* b) {
    if (!a || !b)
        return false;
    return SStringW(a).CompareNoCase(b) == 0;
}

}  // namespace detail

BOOL SObject::IsClass(const wchar_t* name) const {
    return detail::SameClassName(GetClassName(), name);
}

// The base handles no attribute names, so an unhandled name ends here as E_FAIL and is not
// recorded.
HRESULT SObject::SetAttributeW(const SStringW&, const SStringW&, BOOL) {
    return E_FAIL;
}

HRESULT SObject::OnAttribute(const SStringW&, const SStringW&, BOOL, HRESULT hr) {
    return hr;
}

HRESULT SObject::SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading) {
    const HRESULT hr = SetAttributeW(name, value, bLoading);
    // S_FALSE also counts as success, so values that a subclass only notes down are recorded as
    // well.
    if (SUCCEEDED(hr))
        m_attrText[SStringW(plat::AsciiLower(name.str()))] = value;
    return hr;
}

bool SObject::GetAttribute(const SStringW& name, SStringW* value) const {
    const auto it = m_attrText.find(SStringW(plat::AsciiLower(name.str())));
    if (it == m_attrText.end())
        return false;
    if (value)
        *value = it->second;
    return true;
}

}  // namespace SOUI
