// The login dialog's side of the update: the check's states, the question, the download's
// progress and the failure box.
#include "core/client_facade.h"
#include "core/update_check_codes.h"
#include "ui/shell/boxes/back_box.h"
#include "ui/shell/login/login_dlg.h"
#include "ui/shell/view/update_progress_payload.h"

using namespace SOUI;

namespace {

// Only these two install codes are acted on; OnUpdateInstallResult ignores every other code.
constexpr int kInstallFailed = 1;
constexpr int kInstallDone = 2;

}  // namespace

// value carries a wide-string pointer or 0, shown as the status (empty for 0). On failure the
// modal failure box comes first, so the status changes only after it closes. Both codes hide
// update_detection.
void CLoginDlg::OnUpdateInstallResult(intptr_t code, intptr_t value) {
    if (code != kInstallFailed && code != kInstallDone)
        return;
    if (code == kInstallFailed)
        ShowUpdateFailed();
    const auto* text = reinterpret_cast<const wchar_t*>(value);
    SetStatus(text ? text : L"");
    ShowControl(L"update_detection", false);
}

// The result is 1 only in the ask state when the user confirms with OK, and 0 otherwise. value is
// an error number for UPDATE_CHECK_ERROR and a wide-string pointer, or 0, for
// UPDATE_CHECK_MISSING.
LRESULT CLoginDlg::OnUpdateCheckMessage(intptr_t value, int state) {
    switch (state) {
        case UPDATE_CHECK_BEGIN:
            SetStatus(L"正在检查更新......");
            return 0;
        case UPDATE_CHECK_RUN:
            // The download runs on the controller's update worker with this view as its sink.
            CClientFacade::GetInstance()->StartUpdateThread();
            return 0;
        case UPDATE_CHECK_NONE:
            SetStatus(L"状态:更新检查完毕,请登录");
            ShowControl(L"update_detection", false);
            return 0;
        case UPDATE_CHECK_ERROR: {
            SStringW text;
            // The cast keeps the %d argument an int, as the format requires, whatever width
            // intptr_t has.
            text.Format(L"自动更新获取失败  错误码:%d", static_cast<int>(value));
            SetStatus(text);
            ShowControl(L"update_detection", false);
            return 0;
        }
        case UPDATE_CHECK_MISSING: {
            const auto* text = reinterpret_cast<const wchar_t*>(value);
            SetStatus(text ? text : L"");
            ShowControl(L"update_detection", false);
            return 0;
        }
        case UPDATE_CHECK_ASK: {
            CBackBox box(BACKBOX_UPDATE_AVAILABLE);
            return box.DoModal(m_hWnd) == IDOK ? 1 : 0;
        }
        default:
            return 0;
    }
}

// code counts from the start of the sink codes: adding UPDATE_SINK_START turns it into a sink
// code, so code 0 is the start itself. Texts come from UpdateProgressText and percentages from
// UpdateProgressRecord. Every error hides both the progress bar and the detection control, then
// shows the modal failure box. Unlisted codes change nothing.
LRESULT CLoginDlg::OnUpdateProgressMessage(intptr_t value, int code) {
    const int sinkCode = code + UPDATE_SINK_START;
    switch (sinkCode) {
        case UPDATE_SINK_START:
            ShowControl(L"autodown_process", true);
            SetStatus(L"");
            break;
        case UPDATE_SINK_OPENED:
        case UPDATE_SINK_RETRY:
            SetStatus(UpdateProgressText(sinkCode, value));
            break;
        case UPDATE_SINK_PROGRESS:
        case UPDATE_SINK_UNZIP:
        case UPDATE_SINK_VERIFY:
        case UPDATE_SINK_DONE:
            ShowUpdatePercent(UpdateProgressRecord(sinkCode, value));
            break;
        case UPDATE_SINK_ERROR:
        case UPDATE_SINK_FAILED:
        case UPDATE_SINK_UNZIP_ERROR:
        case UPDATE_SINK_VERIFY_ERROR:
        case UPDATE_SINK_LAUNCH_FAILED:
            ShowControl(L"autodown_process", false);
            SetStatus(UpdateProgressText(sinkCode, value));
            ShowControl(L"update_detection", false);
            ShowUpdateFailed();
            break;
        default:  // 103, 107, 110
            break;
    }
    return 0;
}

// A null record changes nothing. Otherwise the status takes the record's text and the progress
// control's value takes its percent as decimal text, so 42 becomes "42"; without that control only
// the status changes.
void CLoginDlg::ShowUpdatePercent(const UpdateProgress* progress) {
    if (!progress)
        return;
    SetStatus(progress->text);
    SStringW percent;
    percent.Format(L"%d", progress->percent);
    if (m_pProgress)
        m_pProgress->SetAttribute(L"value", percent);
}

// Modal, so the caller's later steps wait until the user closes the box.
void CLoginDlg::ShowUpdateFailed() {
    CBackBox box(BACKBOX_UPDATE_FAILED);
    box.DoModal(m_hWnd);
}
