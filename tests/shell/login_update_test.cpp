// The login dialog's side of the update: the check's states, the question, every progress code
// and the failure box, as the controller's workers send them.
#include <thread>

#include "core/update_check_codes.h"
#include "login_fixture.h"
#include "update/update_records.h"

namespace logintest {
namespace {

using namespace SOUI;

class LoginUpdate : public LoginRoadTest {
protected:
    // A view call from a worker thread, as the check and download workers make them.
    int FromWorker(const std::function<int()>& call) {
        int result = -1;
        bool done = false;
        std::thread worker([&] {
            result = call();
            done = true;
        });
        PumpUntil([&] { return done; });
        worker.join();
        return result;
    }
    int CheckState(TestLoginDlg& d, int state, intptr_t value) {
        return FromWorker([&] { return d.OnUpdateCheckState(state, value); });
    }
    void Progress(TestLoginDlg& d, int code, intptr_t value) {
        FromWorker([&] {
            d.OnUpdateProgress(code, value);
            return 0;
        });
    }
    void Block(TestLoginDlg& d) {
        d.FindChildByName(L"update_detection")->SetAttribute(L"show", L"1");
    }
    std::wstring Value(TestLoginDlg& d) {
        return driver->GetAttr(d, L"autodown_process", L"value").str();
    }
};

TEST_F(LoginUpdate, CheckStatesAndTheQuestion) {
    AutoOff();  // the start's own check is skipped (state 2)
    RunLogin([&](TestLoginDlg& d) {
        EXPECT_FALSE(Shown(d, L"update_detection"));
        Block(d);
        EXPECT_EQ(CheckState(d, UPDATE_CHECK_BEGIN, 0), 0);
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"正在检查更新......");
        EXPECT_TRUE(Shown(d, L"update_detection"));

        EXPECT_EQ(CheckState(d, UPDATE_CHECK_ERROR, 113), 0);
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"自动更新获取失败  错误码:113");
        EXPECT_FALSE(Shown(d, L"update_detection"));

        Block(d);
        EXPECT_EQ(CheckState(d, UPDATE_CHECK_MISSING, 0), 0);
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"");
        EXPECT_FALSE(Shown(d, L"update_detection"));

        // The question: "确定" gives 1, anything else 0.
        int page = -1;
        AnswerNextBackBox(IDOK, &page);
        EXPECT_EQ(CheckState(d, UPDATE_CHECK_ASK, 0), 1);
        EXPECT_EQ(page, 1);
        AnswerNextBackBox(IDCANCEL, &page);
        EXPECT_EQ(CheckState(d, UPDATE_CHECK_ASK, 0), 0);

        // Accepted: the download worker starts (no checker in this run: it ends at once).
        EXPECT_EQ(CheckState(d, UPDATE_CHECK_RUN, 0), 0);
        // Codes above 6 are consumed without effect.
        EXPECT_EQ(CheckState(d, 7, 0), 0);
    });
}

TEST_F(LoginUpdate, EveryProgressCode) {
    AutoOff();
    RunLogin([&](TestLoginDlg& d) {
        Block(d);
        Progress(d, UPDATE_SINK_START, 0);
        EXPECT_TRUE(Shown(d, L"autodown_process"));
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"");
        Progress(d, UPDATE_SINK_OPENED, reinterpret_cast<intptr_t>(L"正在下载 core.dll"));
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"正在下载 core.dll");
        Progress(d, UPDATE_SINK_RETRY, reinterpret_cast<intptr_t>(L"重试 core.dll"));
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"重试 core.dll");

        const int records[] = {UPDATE_SINK_PROGRESS, UPDATE_SINK_UNZIP, UPDATE_SINK_VERIFY,
                               UPDATE_SINK_DONE};
        int percent = 37;
        for (int code : records) {
            UpdateProgress p;
            p.text.Format(L"进度 %d", code);
            p.percent = percent;
            Progress(d, code, reinterpret_cast<intptr_t>(&p));
            EXPECT_EQ(Text(d, L"txt_login_infro"), p.text.str());
            EXPECT_EQ(Value(d), std::to_wstring(percent));
            percent += 10;
        }
        UpdateProgress shown;
        shown.text = L"正在下载 core.dll  37%";
        shown.percent = 37;
        Progress(d, UPDATE_SINK_PROGRESS, reinterpret_cast<intptr_t>(&shown));
        EXPECT_TRUE(LooksLike(*kit, d, "login_update_progress.png"));

        // 103, 107, 110 and codes outside 100 to 114 change nothing.
        for (int code : {103, 107, 110, 99, 115}) {
            Progress(d, code, reinterpret_cast<intptr_t>(L"x"));
            EXPECT_EQ(Text(d, L"txt_login_infro"), shown.text.str()) << code;
        }
        EXPECT_TRUE(Shown(d, L"update_detection")) << "an accepted update keeps the page blocked";

        // Each failure: bar hidden, its text, the page usable, the failure box.
        const SStringW held = L"校验失败 core.dll";
        const struct {
            int code;
            intptr_t value;
            const wchar_t* text;
        } failures[] = {
            {UPDATE_SINK_ERROR, reinterpret_cast<intptr_t>(L"下载失败"), L"下载失败"},
            {UPDATE_SINK_FAILED, reinterpret_cast<intptr_t>(L"更新失败"), L"更新失败"},
            {UPDATE_SINK_UNZIP_ERROR, reinterpret_cast<intptr_t>(L"解压失败"), L"解压失败"},
            {UPDATE_SINK_VERIFY_ERROR, reinterpret_cast<intptr_t>(&held), L"校验失败 core.dll"},
            {UPDATE_SINK_LAUNCH_FAILED, reinterpret_cast<intptr_t>(&held), L"校验失败 core.dll"},
        };
        for (const auto& f : failures) {
            SCOPED_TRACE(f.code);
            Block(d);
            Progress(d, UPDATE_SINK_START, 0);
            int page = -1;
            AnswerNextBackBox(IDCANCEL, &page);
            Progress(d, f.code, f.value);
            EXPECT_EQ(page, 2);
            EXPECT_FALSE(Shown(d, L"autodown_process"));
            EXPECT_FALSE(Shown(d, L"update_detection"));
            EXPECT_EQ(Text(d, L"txt_login_infro"), f.text);
        }
    });
}

TEST_F(LoginUpdate, ResultOfTheLastInstallation) {
    AutoOff();
    RunLogin([&](TestLoginDlg& d) {
        Block(d);
        d.OnUpdateInstallResult(3, reinterpret_cast<intptr_t>(L"x"));
        EXPECT_TRUE(Shown(d, L"update_detection")) << "other values change nothing";
        d.OnUpdateInstallResult(2, reinterpret_cast<intptr_t>(L"自动更新完成"));
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"自动更新完成");
        EXPECT_FALSE(Shown(d, L"update_detection"));
        Block(d);
        int page = -1;
        AnswerNextBackBox(IDCANCEL, &page);
        d.OnUpdateInstallResult(1, reinterpret_cast<intptr_t>(L"自动更新安装失败"));
        EXPECT_EQ(page, 2);
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"自动更新安装失败");
        EXPECT_FALSE(Shown(d, L"update_detection"));
    });
}

}  // namespace
}  // namespace logintest
