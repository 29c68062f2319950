// The class factory: XML tags to kit classes.
//
// A factory answers the class key (tag in lower case and kind), the base tag, a
// new object and a copy of itself. The manager copies what it is given, so the
// caller's factory may be a temporary. Registering never replaces an existing
// key unless asked to.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "kit/sobject.h"

namespace SOUI {

struct SObjectInfo {
    SStringW name;  // lower case
    int type = kObjectUndef;

    SObjectInfo() = default;
    SObjectInfo(const SStringW& tag, int kind);
    bool operator<(const SObjectInfo& o) const {
        return type != o.type ? type < o.type : name < o.name;
    }
    bool operator==(const SObjectInfo& o) const { return type == o.type && name == o.name; }
};

class IObjectFactory {
public:
    virtual ~IObjectFactory() = default;
    virtual SObjectInfo GetObjectInfo() const = 0;
    virtual SStringW BaseClassName() const = 0;
    virtual std::unique_ptr<SObject> NewObject() const = 0;
    virtual std::unique_ptr<IObjectFactory> Clone() const = 0;
};

template <class T>
class TplSObjectFactory : public IObjectFactory {
public:
    SObjectInfo GetObjectInfo() const override {
        return SObjectInfo(T::GetClassName(), T::GetClassType());
    }
    SStringW BaseClassName() const override { return T::BaseClassName(); }
    std::unique_ptr<SObject> NewObject() const override { return std::make_unique<T>(); }
    std::unique_ptr<IObjectFactory> Clone() const override {
        return std::make_unique<TplSObjectFactory<T>>();
    }
};

class SObjectFactoryMgr {
public:
    // False (and the registered class kept) when the key exists and replace is off.
    bool RegisterFactory(const IObjectFactory& factory, bool replace = false);
    // False when the key is not registered.
    bool UnregisterFactory(const SObjectInfo& key);
    bool HasFactory(const SObjectInfo& key) const;
    // The base tag of a registered class ("" when unknown).
    SStringW BaseClassName(const SObjectInfo& key) const;
    // A new object of the class, or null when the key is unknown.
    std::unique_ptr<SObject> CreateObject(const SObjectInfo& key) const;

private:
    std::map<SObjectInfo, std::unique_ptr<IObjectFactory>> m_factories;
};

// Registers the kit's built-in classes (the ones every layout may use).
class SObjectDefaultRegister {
public:
    void RegisterWindows(SObjectFactoryMgr& mgr) const;
    void RegisterSkins(SObjectFactoryMgr& mgr) const;
};

}  // namespace SOUI
