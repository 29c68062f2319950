// Every progress code's value read as its sender hands it.
#include <gtest/gtest.h>

#include "ui/shell/view/update_progress_payload.h"

namespace {

// UpdateProgressText reads the value according to the sender's type for that code. The value may
// be nothing (0), a wide C string, an SStringW object, or an UpdateProgress record whose text is
// used. UpdateProgressRecord is non-null only for record codes.
TEST(UpdateProgressPayload, EachCodeIsReadAsItsSenderHandsIt) {
    const wchar_t* plain = L"正在连接";
    const SOUI::SStringW object(L"启动自动更新程序失败");
    UpdateProgress record;
    record.text = L"下载中";
    record.percent = 40;
    struct Case {
        int code;
        intptr_t value;
        const wchar_t* text;
        bool isRecord;
    };
    const Case cases[] = {
        {UPDATE_SINK_START, 0, L"", false},
        {UPDATE_SINK_OPENED, reinterpret_cast<intptr_t>(plain), plain, false},
        {UPDATE_SINK_UNZIP_ERROR, reinterpret_cast<intptr_t>(plain), plain, false},
        {UPDATE_SINK_VERIFY_ERROR, reinterpret_cast<intptr_t>(&object), object.c_str(), false},
        {UPDATE_SINK_LAUNCH_FAILED, reinterpret_cast<intptr_t>(&object), object.c_str(), false},
        {UPDATE_SINK_PROGRESS, reinterpret_cast<intptr_t>(&record), L"下载中", true},
        {UPDATE_SINK_DONE, reinterpret_cast<intptr_t>(&record), L"下载中", true},
        {UPDATE_SINK_LAUNCH_FAILED, 0, L"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpdateProgressText(c.code, c.value), SOUI::SStringW(c.text)) << c.code;
        EXPECT_EQ(UpdateProgressRecord(c.code, c.value) != nullptr, c.isRecord) << c.code;
    }
    // UPDATE_SINK_VERIFY also carries a record, so its percent of 40 is read back through the
    // pointer.
    EXPECT_EQ(
        UpdateProgressRecord(UPDATE_SINK_VERIFY, reinterpret_cast<intptr_t>(&record))->percent, 40);
}

}  // namespace
