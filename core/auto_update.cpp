/*
 * Builds an update checker's list of update-list addresses. Create returns whatever checker the
 * maker installed through SetMaker produces, and null while no maker is set.
 */
#include "core/auto_update.h"

#include <mutex>
#include <utility>

#include "common/app_info.h"
#include "common/service_settings.h"
#include "service/api_urls.h"

using SOUI::SStringW;

namespace {

constexpr wchar_t kUpdateListName[] = L"autoupdate.xml";

struct MakerHolder {
    std::mutex lock;
    CAutoUpdate::Maker maker;
};

MakerHolder& Holder() {
    // Allocated once and never freed, so the holder stays usable during static destruction.
    static MakerHolder* holder = new MakerHolder;
    return *holder;
}

}  // namespace

CAutoUpdate::CAutoUpdate()
    : m_strAppDir(GetExeDirectory()),
      m_strTempDir(GetExeDirectory() + L"\\" + GetUpdateTempDirName()) {
    const ServiceSettings& settings = GetServiceSettings();
    for (const std::wstring& host : {settings.updateHost, settings.updateFallbackHost}) {
        if (!host.empty())
            m_listUrls.push_back(SStringW(L"https://" + host + L"/") + kUpdateListName);
    }
}

CAutoUpdate::~CAutoUpdate() = default;

std::unique_ptr<CAutoUpdate> CAutoUpdate::Create() {
    Maker maker;
    {
        MakerHolder& holder = Holder();
        std::lock_guard<std::mutex> guard(holder.lock);
        // The maker is copied under the lock and called after the lock is released, so a maker
        // that calls SetMaker cannot deadlock.
        maker = holder.maker;
    }
    return maker ? maker() : nullptr;
}

void CAutoUpdate::SetMaker(Maker maker) {
    MakerHolder& holder = Holder();
    std::lock_guard<std::mutex> guard(holder.lock);
    holder.maker = std::move(maker);
}
