// CAutoUpdate: the maker the controller creates its checkers with.
#include <mutex>
#include <utility>

#include "update/auto_update.h"

namespace {

struct MakerHolder {
    std::mutex lock;
    CAutoUpdate::Maker maker;
};

MakerHolder& Holder() {
    static MakerHolder* holder = new MakerHolder;  // never freed: usable during exit
    return *holder;
}

}  // namespace

std::unique_ptr<CAutoUpdate> CAutoUpdate::Create() {
    Maker maker;
    {
        MakerHolder& holder = Holder();
        std::lock_guard<std::mutex> guard(holder.lock);
        maker = holder.maker;
    }
    return maker ? maker() : std::make_unique<CAutoUpdate>();
}

void CAutoUpdate::SetMaker(Maker maker) {
    MakerHolder& holder = Holder();
    std::lock_guard<std::mutex> guard(holder.lock);
    holder.maker = std::move(maker);
}
