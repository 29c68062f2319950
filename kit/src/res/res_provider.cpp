/*
 * Stores resources in memory under a key built from type and name, either as owned bytes or as a
 * view of static data. The key is the ASCII-lowercased "type:name", so lookups ignore ASCII case.
 * Adding under an existing key replaces the earlier entry, whichever kind it was.
 */
#include "kit/sres_provider.h"

#include "platform/text.h"

namespace SOUI {

namespace {

SStringW MakeKey(const SStringW& type, const SStringW& name) {
    return SStringW(plat::AsciiLower(type.str() + L":" + name.str()));
}

}  // namespace

bool SplitResKey(const SStringW& key, SStringW* type, SStringW* name) {
    const int colon = key.Find(L':');
    // Fails when there is no colon or the colon comes first. The split is at the first colon, so
    // the name may contain more colons and may be empty.
    if (colon <= 0)
        return false;
    *type = key.Left(colon);
    *name = key.Mid(colon + 1);
    return true;
}

void SResProviderMem::Add(const SStringW& type, const SStringW& name, std::string data) {
    Res& res = m_res[MakeKey(type, name)];
    res.added = std::move(data);
    res.built = {};
    res.builtIn = false;
}

void SResProviderMem::AddStatic(const char* type, const char* name, const unsigned char* data,
                                size_t size) {
    Res& res = m_res[MakeKey(SStringW(plat::Utf8ToWide(type)), SStringW(plat::Utf8ToWide(name)))];
    res.added.clear();
    // The data is not copied, so it must outlive the provider and any view it hands out.
    res.built = std::string_view(reinterpret_cast<const char*>(data), size);
    res.builtIn = true;
}

bool SResProviderMem::GetRes(const SStringW& type, const SStringW& name, std::string* out) const {
    const auto it = m_res.find(MakeKey(type, name));
    if (it == m_res.end())
        return false;
    if (out)
        *out = it->second.builtIn ? std::string(it->second.built) : it->second.added;
    return true;
}

bool SResProviderMem::GetBuiltInRes(const SStringW& type, const SStringW& name,
                                    std::string_view* out) const {
    const auto it = m_res.find(MakeKey(type, name));
    // Only static entries give a view; owned ones return false even when present.
    if (it == m_res.end() || !it->second.builtIn)
        return false;
    *out = it->second.built;
    return true;
}

bool SResProviderMem::HasRes(const SStringW& type, const SStringW& name) const {
    return m_res.count(MakeKey(type, name)) > 0;
}

}  // namespace SOUI
