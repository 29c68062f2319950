// Screenshots of the information window's pages and panels (offscreen raster).
#include <gtest/gtest.h>

#include "devserver/probe_responder.h"
#include "infor_fixture.h"
#include "kit/sdl/ssdl_backend.h"

namespace infor_test {
namespace {

using devserver::ProbeMode;
using devserver::ProbeResponder;

class Goldens : public InforTest {
protected:
    SOUI::SAutoRefPtr<SOUI::SBitmap> Shot() {
        driver->PumpIdle();
        return kit->Sdl()->Snapshot(dlg->GetHostHwnd());
    }
};

TEST_F(Goldens, NodeListPage) {
    ProbeResponder fast("127.0.0.51", kProbePort, ProbeMode::kAnswer);
    ProbeResponder half("127.0.0.52", kProbePort, ProbeMode::kAnswerOnce);
    ProbeResponder silent("127.0.0.53", kProbePort, ProbeMode::kSilent);
    for (ProbeResponder* r : {&fast, &half, &silent})
        r->Start();
    const char* addresses[] = {"127.0.0.51", "127.0.0.52", "127.0.0.53"};
    std::vector<devserver::Node> nodes;
    const char* names[] = {"深圳电信", "广州联通", "深圳移动", "广州电信"};
    for (int i = 0; i < 20; ++i) {
        nodes.push_back(
            MakeNode(100 + i, i % 2 ? "4401" : "4403",
                     std::string(names[i % 4]) + (i < 9 ? "0" : "") + std::to_string(i + 1),
                     "1,2,3", addresses[i % 3]));
        nodes.back().is_recommend = i == 0 || i == 4;
    }
    ServeData({{"1", "0", "全部线路", 1},
               {"44", "0", "广东", 1},
               {"4401", "44", "广州", 2},
               {"4403", "44", "深圳", 2}},
              nodes);
    LogIn();
    OpenWindow();
    ASSERT_TRUE(PumpUntil([&] {
        const auto loss = RowTexts(L"node_loss");
        return loss.size() == 8 && loss[2] == L"100%" && loss[1] == L"50%";
    }));
    // The latency texts vary from run to run: the golden shows fixed ones.
    for (int i = 0; i < 8; ++i) {
        SOUI::SWindow* time =
            dlg->GetNodeListView()->GetItemPanel(i)->FindChildByName(L"node_time");
        if (time->GetWindowText() != L"No Ping")
            time->SetWindowText(SOUI::SStringW().Format(L"%dms", 12 + 7 * i));
    }
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "infor_node_list.png"));
}

}  // namespace
}  // namespace infor_test
