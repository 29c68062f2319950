// Control calls for the simulated registry.
#include "platform/registry.h"
#include "platform/sim.h"
#include "platform/src/sim/registry_world.h"
#include "platform/src/sim/sim_util.h"
#include "platform/src/sim/state_store.h"

namespace plat {
namespace sim {
namespace registry {
namespace {

// A parsed key path: the hive, the path parts, and lower, which is the parts joined and
// lower-cased and is the key a hive's object uses.
struct KeyPath {
    std::string hive;
    std::vector<std::string> parts;
    std::string lower;
};

// Fails only when simreg::ParseKeyPath rejects the text; a hive alone gives empty parts and an
// empty lower.
bool Parse(const std::wstring& text, KeyPath* out) {
    if (!simreg::ParseKeyPath(text, &out->hive, &out->parts))
        return false;
    out->lower = simreg::LowerPath(simreg::JoinPath(out->parts));
    return true;
}

void SetRaw(const std::wstring& keyPath, const std::wstring& name, DWORD type,
            const std::vector<BYTE>& data) {
    KeyPath key;
    // Parse failures and bare hives are dropped silently, so values are only set under a subkey.
    if (!Parse(keyPath, &key) || key.parts.empty())
        return;
    simstate::Transaction tx;
    Json::Value& file = simreg::Hives(tx.Edit(simreg::kRegistryFile));
    bool created = false;
    // The keys along the path are created first; a nonzero result abandons the write without
    // committing.
    if (simreg::CreatePath(file, key.hive, key.parts, false, &created) != 0)
        return;
    Json::Value value(Json::objectValue);
    value["name"] = simutil::ToUtf8(name);
    value["type"] = type;
    // Data is stored as upper-case hex, two digits per byte; no bytes store an empty string.
    value["data"] = data.empty() ? std::string() : simutil::HexUpper(data.data(), data.size());
    // Values are keyed by their lower-cased name while name keeps the original spelling, so names
    // that differ only in case overwrite each other.
    file[key.hive][key.lower]["values"][simreg::LowerPath(simutil::ToUtf8(name))] = value;
    tx.Commit();
}

// Reads the hex as little-endian 16-bit units of four digits each: "41004200" gives L"AB". It
// stops at the first zero unit, and a trailing group of fewer than four digits is ignored.
std::wstring Utf16Text(const std::string& hex) {
    std::wstring text;
    for (size_t i = 0; i + 3 < hex.size(); i += 4) {
        const std::string unitHex = hex.substr(i + 2, 2) + hex.substr(i, 2);
        const auto unit = static_cast<unsigned>(std::stoul(unitHex, nullptr, 16));
        if (unit == 0)
            break;
        text += static_cast<wchar_t>(unit);
    }
    return text;
}

}  // namespace

void Deny(const std::wstring& keyPath, bool deny) {
    KeyPath key;
    if (!Parse(keyPath, &key))
        return;
    // A deny entry is either the hive alone or the hive, a '\' and the lower-cased path.
    const std::string entry = key.lower.empty() ? key.hive : key.hive + "\\" + key.lower;
    simstate::Transaction tx;
    Json::Value& file = tx.Edit(simreg::kRegistryFile);
    Json::Value kept(Json::arrayValue);
    // Any existing copy is filtered out first, so denying twice stores one entry and false removes
    // it.
    for (const Json::Value& denied : file["deny"]) {
        if (denied.asString() != entry)
            kept.append(denied);
    }
    if (deny)
        kept.append(entry);
    file["deny"] = kept;
    tx.Commit();
}

void WithholdRights(const std::wstring& keyPath, DWORD rights) {
    KeyPath key;
    if (!Parse(keyPath, &key))
        return;
    const std::string entry = key.lower.empty() ? key.hive : key.hive + "\\" + key.lower;
    simstate::Transaction tx;
    Json::Value& withheld = tx.Edit(simreg::kRegistryFile)["withhold"];
    // Zero rights remove the entry, and removeMember is called only when withhold is already an
    // object.
    if (rights != 0)
        withheld[entry] = rights;
    else if (withheld.isObject())
        withheld.removeMember(entry);
    tx.Commit();
}

bool RemoveKey(const std::wstring& keyPath) {
    KeyPath key;
    if (!Parse(keyPath, &key))
        return false;
    simstate::Transaction tx;
    // Returns what simreg::RemoveTree reports; the commit happens whether or not anything was
    // removed.
    const bool removed =
        simreg::RemoveTree(simreg::Hives(tx.Edit(simreg::kRegistryFile)), key.hive, key.lower);
    tx.Commit();
    return removed;
}

void SetDword(const std::wstring& keyPath, const std::wstring& name, DWORD value) {
    // The bytes are laid out little-endian: 0x12345678 is stored as "78563412".
    SetRaw(keyPath, name, kRegDword,
           {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)});
}

void SetString(const std::wstring& keyPath, const std::wstring& name, const std::wstring& value) {
    std::vector<BYTE> bytes;
    // The terminating L'\0' is written too. Any unit above 0xFFFF becomes 0xFFFD, so each
    // character takes exactly two bytes.
    for (const wchar_t c : value + L'\0') {
        unsigned unit = static_cast<unsigned>(c);
        if (unit > 0xFFFF)
            unit = 0xFFFD;
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    SetRaw(keyPath, name, kRegSz, bytes);
}

std::wstring GetValueText(const std::wstring& keyPath, const std::wstring& name) {
    KeyPath key;
    if (!Parse(keyPath, &key))
        return {};
    simstate::Transaction tx;
    const Json::Value& file = simreg::Hives(tx.Edit(simreg::kRegistryFile));
    tx.Commit();
    const Json::Value& value =
        file[key.hive][key.lower]["values"][simreg::LowerPath(simutil::ToUtf8(name))];
    if (value.isNull())
        return {};
    const std::string hex = value["data"].asString();
    switch (value["type"].asUInt()) {
        case kRegDword: {
            DWORD number = 0;
            // Reads at most four byte pairs, little-endian; shifting by 4*i puts pair i/2 at bit
            // 8*(i/2), so "78563412" gives 305419896.
            for (size_t i = 0; i + 1 < hex.size() && i < 8; i += 2) {
                number |= static_cast<DWORD>(std::stoul(hex.substr(i, 2), nullptr, 16)) << (4 * i);
            }
            // Results take three forms: "dword:" with the decimal value, "sz:" with the text for
            // string types, and "hex:" with the raw hex for any other type.
            return L"dword:" + std::to_wstring(number);
        }
        case kRegSz:
        case kRegExpandSz:
            return L"sz:" + Utf16Text(hex);
        default:
            return L"hex:" + simutil::FromUtf8(hex);
    }
}

bool KeyExists(const std::wstring& keyPath) {
    KeyPath key;
    if (!Parse(keyPath, &key))
        return false;
    simstate::Transaction tx;
    const bool exists =
        simreg::KeyExists(simreg::Hives(tx.Edit(simreg::kRegistryFile)), key.hive, key.lower);
    tx.Commit();
    return exists;
}

bool IsVolatile(const std::wstring& keyPath) {
    KeyPath key;
    if (!Parse(keyPath, &key))
        return false;
    simstate::Transaction tx;
    const Json::Value& file = tx.Get(simreg::kRegistryFile);
    // A missing key or flag reads as false; the file is only read, so there is no Commit.
    return file[key.hive][key.lower]["volatile"].asBool();
}

}  // namespace registry
}  // namespace sim
}  // namespace plat
