/*
 * Forwards each window's and worker's call to the controller stored in the process-wide holder.
 * Each method loads the atomic controller pointer once into a local, tests that local and calls
 * through it. A SetCore that runs between the test and the call therefore cannot turn the call
 * into one through null. With no controller, void methods do nothing and value methods return an
 * empty vector or string, null, a default thread handle or a fixed number: 0 mostly, but 1 for
 * StopAll and InitLogger. The main-window handle and the tip-notice flag go to free or static
 * functions, so they work without a controller.
 */
#include "core/client_facade.h"

#include <utility>

#include "core/client_core.h"
#include "core/main_window_handle.h"

using SOUI::SStringW;

// A function-local static is initialised once even under concurrent first calls. The holder is
// never deleted, so it can still be used while other statics are being destroyed at exit.
CClientFacade* CClientFacade::GetInstance() {
    static CClientFacade* holder = new CClientFacade;  // stays for the whole process
    return holder;
}

// Every Register method passes its slot and the view unchanged; with no controller stored the view
// is simply not registered anywhere.
void CClientFacade::RegisterLoginView(IView* view) {
    if (CClientCore* core = m_pCore)
        core->RegisterView(ViewSlot::kLogin, view);
}

void CClientFacade::RegisterMainView(IView* view) {
    if (CClientCore* core = m_pCore)
        core->RegisterView(ViewSlot::kMain, view);
}

void CClientFacade::RegisterInforView(IView* view) {
    if (CClientCore* core = m_pCore)
        core->RegisterView(ViewSlot::kInfor, view);
}

void CClientFacade::RegisterMemberView(IView* view) {
    if (CClientCore* core = m_pCore)
        core->RegisterView(ViewSlot::kMember, view);
}

void CClientFacade::RegisterNoticeView(IView* view) {
    if (CClientCore* core = m_pCore)
        core->RegisterView(ViewSlot::kNotice, view);
}

// A single call removes the view whatever slot it was registered under, since only the pointer is
// passed.
void CClientFacade::UnregisterView(IView* view) {
    if (CClientCore* core = m_pCore)
        core->UnregisterView(view);
}

// Goes straight to the free function rather than through the controller, so the stored handle can
// be read before a controller exists or after it is gone.
HWND CClientFacade::ReadMainWindowHandle() const {
    return ::ReadMainWindowHandle();
}

void CClientFacade::WriteMainWindowHandle(HWND hwnd) const {
    ::WriteMainWindowHandle(hwnd);
}

// The account is taken by value and moved on, so a caller passing a temporary costs no copy.
void CClientFacade::Login(AccountInfo account) {
    if (CClientCore* core = m_pCore)
        core->Login(std::move(account));
}

// Every getter of this shape returns a default-constructed value when no controller is stored;
// callers cannot tell that case from an empty list.
std::vector<AccountInfo> CClientFacade::GetAccountList() const {
    const CClientCore* core = m_pCore;
    return core ? core->GetAccountList() : std::vector<AccountInfo>();
}

void CClientFacade::DeleteAccount(const SStringW& name) {
    if (CClientCore* core = m_pCore)
        core->DeleteAccount(name);
}

// The pointer points into the controller; the holder adds no ownership, so it is only as valid as
// the controller that returned it.
CUserAccount* CClientFacade::GetUserSession() const {
    CClientCore* core = m_pCore;
    return core ? core->GetUserSession() : nullptr;
}

std::vector<AreaInfo> CClientFacade::GetProvinceList() const {
    const CClientCore* core = m_pCore;
    return core ? core->GetProvinceList() : std::vector<AreaInfo>();
}

std::vector<AreaInfo> CClientFacade::GetCityList() const {
    const CClientCore* core = m_pCore;
    return core ? core->GetCityList() : std::vector<AreaInfo>();
}

// Without a controller this gives 0, which matches CONN_STATE_IDLE in core_states.h.
int CClientFacade::GetState() const {
    const CClientCore* core = m_pCore;
    return core ? core->GetState() : 0;
}

void CClientFacade::SetProxyMode(int mode) {
    if (CClientCore* core = m_pCore)
        core->SetProxyMode(mode);
}

int CClientFacade::GetProxyMode() const {
    const CClientCore* core = m_pCore;
    return core ? core->GetProxyMode() : 0;
}

void CClientFacade::SetOsVersion(const SStringW& version) {
    if (CClientCore* core = m_pCore)
        core->SetOsVersion(version);
}

SStringW CClientFacade::GetOsVersion() const {
    CClientCore* core = m_pCore;
    return core ? core->GetOsVersion() : SStringW();
}

void CClientFacade::GetPingResult(PingTask* out, int tag) const {
    if (const CClientCore* core = m_pCore)
        core->GetPingResult(out, tag);
}

void CClientFacade::ExitApp() {
    if (CClientCore* core = m_pCore)
        core->ExitApp();
}

// Static on CClientCore, so the do-not-remind flag is saved even while no controller is stored.
void CClientFacade::SaveTipNotice(int value) const {
    CClientCore::SaveTipNotice(value);
}

std::vector<SStringW> CClientFacade::RepairNetwork() {
    CClientCore* core = m_pCore;
    return core ? core->RepairNetwork() : std::vector<SStringW>();
}

// Fills the caller's vector in place; with no controller the vector is left exactly as passed in.
void CClientFacade::GetProducts(std::vector<ProductInfo>& products) {
    if (CClientCore* core = m_pCore)
        core->GetProducts(products);
}

SStringW CClientFacade::GetServiceChatUrl() const {
    const CClientCore* core = m_pCore;
    return core ? core->GetServiceChatUrl() : SStringW();
}

void CClientFacade::NotifyMainValue(int value) {
    if (CClientCore* core = m_pCore)
        core->NotifyMainValue(value);
}

void CClientFacade::AddPushMessages(std::vector<std::string> messages) {
    if (CClientCore* core = m_pCore)
        core->AddPushMessages(std::move(messages));
}

std::vector<std::string> CClientFacade::GetPushMessages() const {
    const CClientCore* core = m_pCore;
    return core ? core->GetPushMessages() : std::vector<std::string>();
}

void CClientFacade::AddRoutes(std::vector<RouteItem> routes) {
    if (CClientCore* core = m_pCore)
        core->AddRoutes(std::move(routes));
}

std::vector<RouteItem> CClientFacade::GetRoutes() const {
    const CClientCore* core = m_pCore;
    return core ? core->GetRoutes() : std::vector<RouteItem>();
}

int CClientFacade::AddRoutesThroughAdapter(plat::DWORD ifIndex, int adapterCount) {
    CClientCore* core = m_pCore;
    return core ? core->AddRoutesThroughAdapter(ifIndex, adapterCount) : 0;
}

// --- Connect, stop and exit ---

void CClientFacade::StartConnect() {
    if (CClientCore* core = m_pCore)
        core->StartConnect();
}

int CClientFacade::SwitchNode() {
    CClientCore* core = m_pCore;
    return core ? core->SwitchNode() : 0;
}

int CClientFacade::StopProxy() {
    CClientCore* core = m_pCore;
    // The facade always passes 1 to the controller's StopProxy; callers have no way to choose that
    // argument.
    return core ? core->StopProxy(1) : 0;
}

int CClientFacade::ForceStopProxy() {
    CClientCore* core = m_pCore;
    return core ? core->ForceStopProxy() : 0;
}

int CClientFacade::StopAll() {
    CClientCore* core = m_pCore;
    // Without a controller this returns 1 rather than 0, unlike the other stop calls.
    return core ? core->StopAll() : 1;
}

int CClientFacade::Restart() {
    CClientCore* core = m_pCore;
    return core ? core->Restart() : 0;
}

// --- end connect, stop and exit ---

// --- Start-up, notices and update ---

int CClientFacade::InitLogger() {
    CClientCore* core = m_pCore;
    // Returns 1 with or without a controller, as the header states.
    return core ? core->InitLogger() : 1;
}

void CClientFacade::ParseCommandLine(SStringW commandLine) {
    if (CClientCore* core = m_pCore)
        core->ParseCommandLine(std::move(commandLine));
}

void CClientFacade::Start() {
    if (CClientCore* core = m_pCore)
        core->Start();
}

void CClientFacade::HoldStartWork() {
    if (CClientCore* core = m_pCore)
        core->HoldStartWork();
}

void CClientFacade::ReleaseStartWork() {
    if (CClientCore* core = m_pCore)
        core->ReleaseStartWork();
}

// With no controller the caller gets a default handle, which must be treated as no thread started.
plat::ThreadHandle CClientFacade::StartUpdateThread() {
    CClientCore* core = m_pCore;
    return core ? core->StartUpdateThread() : plat::ThreadHandle();
}

void CClientFacade::RunUpdater() {
    if (CClientCore* core = m_pCore)
        core->RunUpdater();
}

plat::ThreadHandle CClientFacade::StartNoticeThread() {
    CClientCore* core = m_pCore;
    return core ? core->StartNoticeThread() : plat::ThreadHandle();
}

// --- end start-up, notices and update ---
