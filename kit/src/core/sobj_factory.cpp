/*
 * Keeps one cloned factory for each key of lower-cased name and kind, and creates objects through
 * those factories. Each lookup rebuilds the key from the caller's name and type, which lower-cases
 * the name again, so names match regardless of ASCII letter case.
 */
#include "kit/sobj_factory.h"

#include "platform/text.h"

namespace SOUI {

SObjectInfo::SObjectInfo(const SStringW& tag, int kind)
    : name(plat::AsciiLower(tag.str())), type(kind) {}

// If the key is present and replace is not set, the existing factory is kept and false is
// returned. The manager always stores the factory's Clone, never the caller's object.
bool SObjectFactoryMgr::RegisterFactory(const IObjectFactory& factory, bool replace) {
    const SObjectInfo key = factory.GetObjectInfo();
    auto it = m_factories.find(key);
    if (it != m_factories.end() && !replace)
        return false;
    m_factories[key] = factory.Clone();
    return true;
}

bool SObjectFactoryMgr::UnregisterFactory(const SObjectInfo& key) {
    return m_factories.erase(SObjectInfo(key.name, key.type)) > 0;
}

bool SObjectFactoryMgr::HasFactory(const SObjectInfo& key) const {
    return m_factories.count(SObjectInfo(key.name, key.type)) > 0;
}

SStringW SObjectFactoryMgr::BaseClassName(const SObjectInfo& key) const {
    const auto it = m_factories.find(SObjectInfo(key.name, key.type));
    return it == m_factories.end() ? SStringW() : it->second->BaseClassName();
}

// An unknown key gives nullptr instead of an object.
std::unique_ptr<SObject> SObjectFactoryMgr::CreateObject(const SObjectInfo& key) const {
    const auto it = m_factories.find(SObjectInfo(key.name, key.type));
    if (it == m_factories.end())
        return nullptr;
    return it->second->NewObject();
}

}  // namespace SOUI
