// Service repair, the CA certificate and the product list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devserver/handlers/endpoints.h"
#include "platform/errors.h"
#include "platform/logger.h"
#include "platform/resources.h"
#include "platform/scm.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "support/core_harness.h"

namespace {

using SOUI::SStringW;
namespace simscm = plat::sim::scm;

// The six services in the order the repair reports them; the tests compare `repaired[i]` with
// `kSixServices[i]`, so this order must match the controller's.
const wchar_t* const kSixServices[] = {L"eventlog", L"SstpSvc",     L"RasAuto",
                                       L"RasMan",   L"PolicyAgent", L"TapiSrv"};

// Looks a service up by exact name in the simulated service list; a removed service yields a
// default-constructed `Service`, so its fields compare as defaults rather than failing the lookup.
simscm::Service FindService(const std::wstring& name) {
    for (const auto& s : simscm::List()) {
        if (s.name == name)
            return s;
    }
    return {};
}

// True when any logged command's program path contains "cacls"; records with an empty argv are
// skipped, so `argv[0]` is only read when it exists.
bool RanCacls() {
    for (const auto& record : plat::sim::commands::Log()) {
        if (!record.argv.empty() && record.argv[0].find(L"cacls") != std::wstring::npos)
            return true;
    }
    return false;
}

class Repair : public testsupport::CoreTest {
protected:
    // After the base setup, every one of the six services is made running and auto-start, so each
    // test's own changes are the only unhealthy states.
    void SetUp() override {
        CoreTest::SetUp();
        for (const wchar_t* name : kSixServices) {
            simscm::SetState(name, plat::kServiceRunning);
            simscm::SetStartType(name, plat::kServiceAutoStart);
        }
    }
};

TEST_F(Repair, NetworkRepairOnAHealthyMachine) {
    // The facade has no controller before `Core()` is first called, so it answers with an empty
    // list.
    const std::vector<SStringW> lines = CClientFacade::GetInstance()->RepairNetwork();
    EXPECT_TRUE(lines.empty());  // no controller yet

    // On a healthy machine each service is reported as already on, no message box is shown, and
    // cacls is still run.
    const std::vector<SStringW> repaired = Core().RepairNetwork();
    ASSERT_EQ(repaired.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(repaired[i], SStringW(kSixServices[i]) + L"  已经开启服务");
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_TRUE(RanCacls());
}

// One service per outcome. A stopped one is started. A demand-start one is switched to auto and
// still counts as already on. A start failing with 1056 reads as already running, not as a
// failure. Other start errors are reported with their code. A removed service fails with 1060.
TEST_F(Repair, NetworkRepairReportsEachOutcome) {
    simscm::SetState(L"SstpSvc", plat::kServiceStopped);
    simscm::SetStartType(L"RasAuto", plat::kServiceDemandStart);
    simscm::SetState(L"RasMan", plat::kServiceStopped);
    simscm::FailStart(L"RasMan", 1056);
    simscm::SetState(L"PolicyAgent", plat::kServiceStopped);
    simscm::FailStart(L"PolicyAgent", plat::kErrorServiceDependencyFail);
    simscm::Remove(L"TapiSrv");

    plat::LogCapture log;
    const std::vector<SStringW> lines = Core().RepairNetwork();
    EXPECT_EQ(lines, (std::vector<SStringW>{
                         L"eventlog  已经开启服务",
                         L"SstpSvc  服务开启成功",
                         L"RasAuto  已经开启服务",
                         L"RasMan  已经在运行中",
                         L"PolicyAgent  服务开启失败  1068",
                         L"TapiSrv  服务开启失败  1060",
                     }));
    EXPECT_EQ(FindService(L"SstpSvc").state, plat::kServiceRunning);
    EXPECT_EQ(FindService(L"RasAuto").startType, plat::kServiceAutoStart);
    // One message box per start type that could not be changed.
    const auto boxes = MessageBoxes();
    // Only TapiSrv gets a box: RasAuto's start type change succeeded, and failed starts are
    // logged, not boxed.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"TapiSrv改变服务启动方式为自动失败！");
    EXPECT_EQ(boxes[0].caption, L"提示");
    EXPECT_TRUE(log.Contains(L"PolicyAgent  服务开启失败  1068"));
}

// The silent repair runs on a worker thread and shows no box, even when PolicyAgent fails to
// start.
TEST_F(Repair, SilentRepairStartsTheFiveTunnelServices) {
    simscm::SetState(L"SstpSvc", plat::kServiceStopped);
    simscm::SetState(L"TapiSrv", plat::kServiceStopped);
    simscm::SetState(L"PolicyAgent", plat::kServiceStopped);
    simscm::FailStart(L"PolicyAgent", 5);
    plat::ThreadHandle worker = Core().StartWorker([this] { return Core().ServiceRepairThread(); });
    // Waiting without a bound lets the checks below see the final service states.
    ASSERT_TRUE(worker.Wait(plat::kInfinite));

    EXPECT_EQ(FindService(L"SstpSvc").state, plat::kServiceRunning);
    EXPECT_EQ(FindService(L"TapiSrv").state, plat::kServiceStopped);  // not one of the five
    EXPECT_TRUE(RanCacls());
    EXPECT_TRUE(MessageBoxes().empty());
}

// Four installs in a row: a fresh install, a repeat, one with the machine stores denied, and one
// with the certificate resource removed.
TEST_F(Repair, CertificateInstallOutcomes) {
    plat::LogCapture log;
    Core().InstallCaCert();
    EXPECT_TRUE(log.Contains(L"证书安装成功"));
    EXPECT_EQ(plat::sim::certstore::List().size(), 1u);

    log.Clear();
    Core().InstallCaCert();
    EXPECT_TRUE(log.Contains(L"证书已经安装过"));
    // A repeat install is not an error: no report reaches the service.
    EXPECT_TRUE(dev->State().ErrorReports().empty());

    plat::sim::certstore::Clear();
    plat::sim::certstore::DenyMachineStores(true);
    log.Clear();
    Core().InstallCaCert();
    // The stores are allowed again before any assertion, so an early `ASSERT` return cannot leave
    // them denied for later tests.
    plat::sim::certstore::DenyMachineStores(false);
    EXPECT_TRUE(log.Contains(L"证书安装失败 "));
    const auto reports = dev->State().ErrorReports();
    ASSERT_EQ(reports.size(), 1u);
    // A failed install sends one error report with code 40 and a non-empty message.
    EXPECT_EQ(reports[0].errorCode, 40);
    EXPECT_FALSE(reports[0].errorMsg.empty());

    // Without the resource nothing happens at all.
    plat::res::OverrideForTest("crt", 114, std::nullopt);
    log.Clear();
    Core().InstallCaCert();
    EXPECT_TRUE(log.Records().empty());
    EXPECT_TRUE(plat::sim::certstore::List().empty());
}

class Products : public testsupport::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Opens a session on the test server and stores its token in the global `g_strToken`; the
        // product request sends it as "token", as the first test checks.
        g_strToken = plat::Utf8ToWide(dev->State().OpenSession("demo", "mask")).c_str();
    }

    // The fallback list: exactly four entries, numbered "1" to "4", with the failure text as
    // title, the reload text as price, and no duration.
    static void ExpectPlaceholders(const std::vector<ProductInfo>& products) {
        ASSERT_EQ(products.size(), 4u);
        for (size_t i = 0; i < products.size(); ++i) {
            EXPECT_EQ(products[i].id, SStringW(std::to_wstring(i + 1)));
            EXPECT_EQ(products[i].title, L"加载失败");
            EXPECT_EQ(products[i].price, L"重新加载");
            EXPECT_TRUE(products[i].duration.IsEmpty());
        }
    }
};

TEST_F(Products, ListOfTheService) {
    std::vector<ProductInfo> products{ProductInfo()};
    // Without a controller the facade leaves the caller's vector as it was, here one element.
    CClientFacade::GetInstance()->GetProducts(products);  // no controller: untouched
    EXPECT_EQ(products.size(), 1u);

    Core().GetProducts(products);
    ASSERT_EQ(products.size(), 4u);
    EXPECT_EQ(products[0].id, L"1");
    EXPECT_EQ(products[0].title, L"月卡");
    EXPECT_EQ(products[0].price, L"30.00");
    EXPECT_EQ(Core().GetProductsMsg(), L"获取成功");
    const auto requests = dev->Log().To(devserver::kPathProducts);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(SStringW(plat::Utf8ToWide(requests[0].Field("token"))), g_strToken);
}

TEST_F(Products, TextBeforeTheObjectIsSkipped) {
    // A byte-order mark and noise come before the JSON object; the numeric id 5 comes back as the
    // text "5".
    dev->SetFault(devserver::kPathProducts,
                  devserver::Fault::Raw("\xEF\xBB\xBFnoise{\"code\":200,\"msg\":\"m\",\"data\":"
                                        "[{\"id\":5,\"title\":\"周卡\",\"price\":\"9.00\"}]}"));
    std::vector<ProductInfo> products;
    Core().GetProducts(products);
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].id, L"5");
    EXPECT_EQ(products[0].title, L"周卡");
}

TEST_F(Products, PlaceholdersWhenTheListCannotBeHad) {
    // The same vector is reused for each failure, so placeholders replace what the last call put
    // there.
    std::vector<ProductInfo> products;
    dev->SetFault(devserver::kPathProducts, devserver::Fault::Status(500));
    Core().GetProducts(products);
    ExpectPlaceholders(products);

    dev->ClearFaults();
    dev->SetFault(devserver::kPathProducts,
                  devserver::Fault::Body(devserver::BodyFault::kMalformedJson));
    Core().GetProducts(products);
    ExpectPlaceholders(products);

    // Refused: placeholders, and the service's message is kept.
    dev->ClearFaults();
    // A token that names no session is refused by the service: the list falls back to
    // placeholders, but the service's own message is kept instead of the success text.
    g_strToken = L"not-a-session";
    Core().GetProducts(products);
    ExpectPlaceholders(products);
    EXPECT_FALSE(Core().GetProductsMsg().IsEmpty());
    EXPECT_NE(Core().GetProductsMsg(), L"获取成功");
}

}  // namespace
