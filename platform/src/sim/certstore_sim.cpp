// Simulated system certificate stores ("certstore.json"):
// {"LocalMachine": {"ROOT": [{"sha1", "subject", "issuer", "der", "usages": [oid]}]},
//  "CurrentUser": {...}, "denyMachine": bool, "failAdd": code, "failUsage": code}
// The system trust store of this machine is never touched.
#include <cctype>
#include <map>
#include <mutex>

#include "platform/certstore.h"
#include "platform/config.h"
#include "platform/errors.h"
#include "platform/src/posix/crypto_library.h"
#include "platform/src/sim/sim_util.h"
#include "platform/src/sim/state_store.h"

namespace plat {
namespace {

using simutil::kErrorInternal;
constexpr const char kCertFile[] = "certstore.json";
constexpr const char kLocalMachine[] = "LocalMachine";
constexpr const char kCurrentUser[] = "CurrentUser";
// Standard store names that count as existing even before the file lists them.
constexpr const char* kSystemStores[] = {"ROOT", "CA", "MY", "TRUST", "DISALLOWED"};

using simstate::Transaction;

// What a handle stands for: the location key, the upper-cased store name, and whether writes are
// refused.
struct OpenStore {
    std::string location;
    std::string name;
    bool readOnly = false;
};

std::string UpperA(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Returns "" when the crypto library is unavailable. The buffer holds 4 characters per 3 input
// bytes, rounded up, plus the NUL that EVP_EncodeBlock writes. For example, 5 bytes give
// 4*((5+2)/3)+1 = 9, cut back to the 8 characters returned.
std::string Base64(const std::vector<BYTE>& data) {
    const crypto::CryptoApi* const c = crypto::Crypto();
    if (!c)
        return {};
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int n = c->EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data.data(),
                                     static_cast<int>(data.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// A thumbprint as the stores keep it (upper-case hex), or "" when it is not 40 hex digits.
std::string Thumbprint(const std::string& sha1) {
    // Forty hex digits come back upper-cased; anything else, empty included, yields "", which
    // callers answer with kErrorInvalidParameter.
    if (sha1.size() != 40)
        return {};
    for (const char c : sha1) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
    }
    return UpperA(sha1);
}

bool IsSystemStore(const std::string& name) {
    for (const char* known : kSystemStores) {
        if (name == known)
            return true;
    }
    return false;
}

class SimCertStore : public ICertStore {
public:
    DWORD CertOpenStore(DWORD provider, DWORD /*encoding*/, DWORD flags, const std::wstring& name,
                        HCERTSTORE* store) override {
        // Only the system-store provider is accepted; the encoding argument is ignored.
        if (!store || provider != kCertStoreProvSystemW || name.empty()) {
            return kErrorInvalidParameter;
        }
        OpenStore open;
        // The location sits in bits 16 to 23 of the flags; only local machine and current user are
        // simulated.
        const DWORD location = flags & 0x00FF0000u;
        if (location == kCertSystemStoreLocalMachine) {
            open.location = kLocalMachine;
        } else if (location == kCertSystemStoreCurrentUser) {
            open.location = kCurrentUser;
        } else {
            return kErrorInvalidParameter;
        }
        // Store names are matched upper-cased, so "root" and "Root" both reach ROOT.
        open.name = UpperA(simutil::ToUtf8(name));
        open.readOnly = (flags & kCertStoreReadonlyFlag) != 0;

        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        Json::Value& file = tx.Edit(kCertFile);
        // Machine stores are refused when the file sets denyMachine, and for writing unless the
        // process is elevated; read-only opens work unelevated.
        if (open.location == kLocalMachine &&
            (file["denyMachine"].asBool() || (!Config().elevated && !open.readOnly))) {
            return kErrorAccessDenied;
        }
        // A system store name counts as existing even when the file has no array for it yet.
        const bool exists = IsSystemStore(open.name) || file[open.location].isMember(open.name);
        if (!exists) {
            if (flags & kCertStoreOpenExistingFlag)
                return kErrorFileNotFound;
            // A missing store is created as an empty array and committed; with OPEN_EXISTING it
            // fails instead.
            file[open.location][open.name] = Json::Value(Json::arrayValue);
            if (!tx.Commit())
                return kErrorInternal;
        }
        *store = Add(open);
        return 0;
    }

    DWORD CertOpenSystemStore(const std::wstring& name, HCERTSTORE* store) override {
        // Opens the current user's store by name, read-write.
        return CertOpenStore(kCertStoreProvSystemW, 0, kCertSystemStoreCurrentUser, name, store);
    }

    DWORD CertCloseStore(HCERTSTORE store) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Closing an unknown or already closed handle fails, so each handle closes only once.
        return m_stores.erase(store) != 0 ? 0 : kErrorInvalidHandle;
    }

    DWORD CertAddCertificateContextToStore(HCERTSTORE store, const CertContext& context,
                                           DWORD disposition) override {
        OpenStore open;
        if (!Find(store, &open))
            return kErrorInvalidHandle;
        if (context.sha1.empty())
            return kErrorInvalidParameter;
        if (open.readOnly)
            return kErrorAccessDenied;
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        Json::Value& file = tx.Edit(kCertFile);
        // A one-shot injected failure: failAdd is removed and that removal committed, so only the
        // next add fails, with that code.
        if (const DWORD fault = file["failAdd"].asUInt(); fault != 0) {
            file.removeMember("failAdd");
            return tx.Commit() ? fault : kErrorInternal;
        }
        Json::Value& certs = file[open.location][open.name];
        // On a thumbprint match, ADD_NEW fails with the exists code and USE_EXISTING succeeds
        // without change. Any other disposition removes the old entry so the new one replaces it.
        for (Json::ArrayIndex i = 0; i < certs.size(); ++i) {
            if (certs[i]["sha1"].asString() != context.sha1)
                continue;
            if (disposition == kCertStoreAddNew)
                return kCryptEExistsCode;
            if (disposition == kCertStoreAddUseExisting)
                return 0;
            Json::Value removed;
            certs.removeIndex(i, &removed);
            break;
        }
        // No usages are written here, so a replaced certificate loses any enhanced key usage set
        // on it before.
        Json::Value cert(Json::objectValue);
        cert["sha1"] = context.sha1;
        cert["subject"] = simutil::ToUtf8(context.subject);
        cert["issuer"] = simutil::ToUtf8(context.issuer);
        // Kept as base64 DER, which the subject search decodes back.
        cert["der"] = Base64(context.encoded);
        certs.append(cert);
        return tx.Commit() ? 0 : kErrorInternal;
    }

    DWORD CertFindCertificateInStore(HCERTSTORE store, DWORD /*encoding*/, DWORD findType,
                                     const std::wstring& text, CertContext* found) override {
        // Only subject-substring search is supported.
        if (!found || findType != kCertFindSubjectStrW)
            return kErrorInvalidParameter;
        OpenStore open;
        if (!Find(store, &open))
            return kErrorInvalidHandle;
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        const Json::Value& file = tx.Get(kCertFile);
        // A user's store also shows the machine's certificates of that name.
        std::vector<const Json::Value*> views = {&file[open.location][open.name]};
        if (open.location == kCurrentUser)
            views.push_back(&file[kLocalMachine][open.name]);
        // The match is a case-insensitive substring: "example" finds the subject "CN=Example
        // Root".
        const std::wstring wanted = simutil::LowerW(text);
        for (const Json::Value* certs : views) {
            for (const Json::Value& cert : *certs) {
                const std::wstring subject = simutil::FromUtf8(cert["subject"].asString());
                if (simutil::LowerW(subject).find(wanted) == std::wstring::npos)
                    continue;
                const std::string der = cert["der"].asString();
                std::vector<BYTE> bytes(der.size());
                DWORD size = static_cast<DWORD>(bytes.size());
                // Entries whose der fails to decode or parse are skipped and the search goes on.
                // The first one that parses is returned, with the user's own store searched before
                // the machine's.
                if (CryptStringToBinaryA(der.c_str(), static_cast<DWORD>(der.size()),
                                         kCryptStringBase64, bytes.data(), &size) != 0) {
                    continue;
                }
                if (CertCreateCertificateContext(kX509AsnEncoding | kPkcs7AsnEncoding, bytes.data(),
                                                 size, found) == 0) {
                    return 0;
                }
            }
        }
        return kCryptENotFound;
    }

    DWORD CertSetEnhancedKeyUsage(HCERTSTORE store, const std::string& sha1,
                                  const std::vector<std::string>& usages) override {
        OpenStore open;
        if (!Find(store, &open))
            return kErrorInvalidHandle;
        const std::string thumbprint = Thumbprint(sha1);
        if (thumbprint.empty())
            return kErrorInvalidParameter;
        if (open.readOnly)
            return kErrorAccessDenied;
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        Json::Value& file = tx.Edit(kCertFile);
        // The same one-shot failure as failAdd, keyed by failUsage.
        if (const DWORD fault = file.get("failUsage", 0).asUInt(); fault != 0) {
            file.removeMember("failUsage");
            return tx.Commit() ? fault : kErrorInternal;
        }
        // Matched against the upper-cased thumbprint, so the stored sha1 must be upper-case hex to
        // be found.
        Json::Value* cert = Stored(file[open.location][open.name], thumbprint);
        if (!cert)
            return kCryptENotFound;
        Json::Value list(Json::arrayValue);
        for (const std::string& usage : usages)
            list.append(usage);
        (*cert)["usages"] = list;
        return tx.Commit() ? 0 : kErrorInternal;
    }

    DWORD CertGetEnhancedKeyUsage(HCERTSTORE store, const std::string& sha1,
                                  std::vector<std::string>* usages) override {
        OpenStore open;
        if (!Find(store, &open))
            return kErrorInvalidHandle;
        const std::string thumbprint = Thumbprint(sha1);
        if (thumbprint.empty() || !usages)
            return kErrorInvalidParameter;
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        // Copied out of the transaction, so Stored can take a non-const reference without editing
        // the file.
        Json::Value certs = tx.Get(kCertFile)[open.location][open.name];
        const Json::Value* cert = Stored(certs, thumbprint);
        // A certificate never given usages reads as not found, unlike one given an empty list.
        if (!cert || !cert->isMember("usages"))
            return kCryptENotFound;
        usages->clear();
        for (const Json::Value& usage : (*cert)["usages"])
            usages->push_back(usage.asString());
        return 0;
    }

private:
    // The stored certificate with the thumbprint, or null.
    static Json::Value* Stored(Json::Value& certs, const std::string& thumbprint) {
        if (!certs.isArray())
            return nullptr;
        for (Json::Value& cert : certs) {
            if (cert["sha1"].asString() == thumbprint)
                return &cert;
        }
        return nullptr;
    }

    // Copies the store's details under the lock, so callers can use them after the lock is
    // released.
    bool Find(HCERTSTORE store, OpenStore* out) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_stores.find(store);
        if (it == m_stores.end())
            return false;
        *out = it->second;
        return true;
    }

    HCERTSTORE Add(const OpenStore& open) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Handles count up from 0x3000 and are not reused while this instance lives.
        const HCERTSTORE handle = m_next++;
        m_stores[handle] = open;
        return handle;
    }

    std::mutex m_mutex;
    HCERTSTORE m_next = 0x3000;
    std::map<HCERTSTORE, OpenStore> m_stores;
};

}  // namespace

ICertStore& CertStore() {
    // One instance per process: handles live only in memory, while the stores themselves persist
    // in the file.
    static SimCertStore store;
    return store;
}

}  // namespace plat
