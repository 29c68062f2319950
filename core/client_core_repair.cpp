// The services the tunnels need, the CA certificate and the product list.
#include <string>

#include "common/masked_logger.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "core/log_rule.h"
#include "core/open_url.h"
#include "core/ui_hooks.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/resources.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "service/error_reporter.h"
#include "service/http_transport.h"
#include "service/reply_parsers.h"
#include "tunnel/service_control.h"
#include "tunnel/system_commands.h"

using SOUI::SStringW;

namespace {

// StartServiceIfStopped puts this in its error value when it started the service itself; a success
// with any other value means the service was already running.
constexpr int kStartedNow = -1;
// The code the error reporter receives when the certificate install fails.
constexpr int kCertErrorCode = 40;
// The services the tunnels need, in the order they are started.
constexpr const wchar_t* kTunnelServices[] = {L"eventlog", L"SstpSvc", L"RasAuto", L"RasMan",
                                              L"PolicyAgent"};
// The network repair also starts this one, last.
constexpr wchar_t kTelephonyService[] = L"TapiSrv";
// The services the network repair sets to start automatically, in order.
constexpr const wchar_t* kAutoStartServices[] = {L"TapiSrv", L"RasMan", L"RasAuto", L"SstpSvc"};

constexpr wchar_t kAutoStartFailedFormat[] = L"%s改变服务启动方式为自动失败！";
constexpr wchar_t kRepairCaption[] = L"提示";

// Placeholders of a product list that cannot be had.
std::vector<ProductInfo> PlaceholderProducts() {
    // Four entries, ids 1 to 4, each with a load-failed title and a reload prompt in the price
    // field, so the product page still has tiles to show.
    std::vector<ProductInfo> products;
    for (const wchar_t* id : {L"1", L"2", L"3", L"4"}) {
        ProductInfo product;
        product.id = id;
        product.title = L"加载失败";
        product.price = L"重新加载";
        products.push_back(product);
    }
    return products;
}

}  // namespace

// Fixes the ACL first, then tries each tunnel service in list order. Start errors are dropped and
// nothing is shown, so the result is always 0.
plat::DWORD CClientCore::ServiceRepairThread() {
    CmdFixRtbackupAcl();
    for (const wchar_t* name : kTunnelServices) {
        int error = 0;
        StartServiceIfStopped(error, name);
    }
    return 0;
}

// Sets auto-start first, with one message box for each service that fails. It then starts the
// tunnel services plus TapiSrv and returns one line per service, in start order (six lines with
// the lists above).
std::vector<SStringW> CClientCore::RepairNetwork() {
    CmdFixRtbackupAcl();
    for (const wchar_t* name : kAutoStartServices) {
        if (!SetServiceAutoStart(name)) {
            SStringW text;
            text.Format(kAutoStartFailedFormat, name);
            ShowCoreMessageBox(text, kRepairCaption);
        }
    }

    // A copy, so TapiSrv goes last without changing the list that ServiceRepairThread shares.
    std::vector<const wchar_t*> services(std::begin(kTunnelServices), std::end(kTunnelServices));
    services.push_back(kTelephonyService);
    std::vector<SStringW> lines;
    for (const wchar_t* name : services) {
        int error = 0;
        SStringW line;
        if (StartServiceIfStopped(error, name)) {
            line = SStringW(name) + (error == kStartedNow ? L"  服务开启成功" : L"  已经开启服务");
            g_logger->Info(L"%s", line);
        } else if (error == static_cast<int>(plat::kErrorServiceAlreadyRunning)) {
            line.Format(L"%s  已经在运行中", name);
            g_logger->Info(L"%s", line);
        } else {
            line.Format(L"%s  服务开启失败  %d", name, error);
            g_logger->Error(L"%s", line);
        }
        lines.push_back(line);
    }
    // Closes the block of service lines in the log.
    g_logger->Info(kLogRule);
    return lines;
}

// Returns silently when the resource is absent. From Install, 0 means newly installed and 1 means
// already there; any other result is logged and reported with its error text.
void CClientCore::InstallCaCert() {
    const plat::res::Resource resource = plat::res::Find(kCaCertResourceType, kCaCertResourceId);
    if (!resource)
        return;
    // A terminated copy of the resource's text.
    const std::string text(resource.bytes());
    const int result = m_certInstall.Install(text.c_str());
    if (result == 0) {
        g_logger->Info(L"证书安装成功");
    } else if (result == 1) {
        g_logger->Info(L"证书已经安装过");
    } else {
        const SStringW error = m_certInstall.GetErrorText();
        g_logger->Info(L"证书安装失败 %s", error);
        CErrorReporter::GetInstance()->Report(kCertErrorCode, error, L"");
    }
}

void CClientCore::GetProducts(std::vector<ProductInfo>& products) {
    std::wstring reply;
    SStringW error;
    const bool fetched =
        ApiPost(GetApiUrlProducts().c_str(), reply, error, ProductsBody(g_strToken));
    // The lock is taken only after the network call, so a slow post does not hold up
    // GetProductsMsg, and the list is replaced and copied out under one lock.
    std::lock_guard<std::mutex> guard(m_dataLock);
    // Either a failed post or a reply that does not parse leaves the caller with the placeholders.
    if (!fetched ||
        !ParseProductsReply(FromFirstBrace(ReplyBytes(reply)), m_strProductsMsg, m_products)) {
        m_products = PlaceholderProducts();
    }
    products = m_products;
}

SStringW CClientCore::GetProductsMsg() const {
    std::lock_guard<std::mutex> guard(m_dataLock);
    return m_strProductsMsg;
}

SStringW CClientCore::GetServiceChatUrl() const {
    return GetServiceChatLink();
}

void CClientCore::OpenServiceChat() const {
    OpenUrl(GetServiceChatUrl());
}

// Returns 1 when the check with the flag set passes (the one Start uses for the autoTemp folder),
// 0 when only the plain check passes, and -1 when neither does.
int CClientCore::GetPathKind(const SStringW& path) {
    if (plat::fs::Exists(path.str(), true))
        return 1;
    if (plat::fs::Exists(path.str(), false))
        return 0;
    return -1;
}
