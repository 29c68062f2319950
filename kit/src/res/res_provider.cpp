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
    if (colon <= 0)
        return false;
    *type = key.Left(colon);
    *name = key.Mid(colon + 1);
    return true;
}

void SResProviderMem::Add(const SStringW& type, const SStringW& name, std::string data) {
    m_res[MakeKey(type, name)] = std::move(data);
}

void SResProviderMem::AddStatic(const char* type, const char* name, const unsigned char* data,
                                size_t size) {
    Add(SStringW(plat::Utf8ToWide(type)), SStringW(plat::Utf8ToWide(name)),
        std::string(reinterpret_cast<const char*>(data), size));
}

bool SResProviderMem::GetRes(const SStringW& type, const SStringW& name, std::string* out) const {
    const auto it = m_res.find(MakeKey(type, name));
    if (it == m_res.end())
        return false;
    if (out)
        *out = it->second;
    return true;
}

bool SResProviderMem::HasRes(const SStringW& type, const SStringW& name) const {
    return m_res.count(MakeKey(type, name)) > 0;
}

}  // namespace SOUI
