// The proxy log page with its copy to the clipboard, and the services page with the repair.
#include "common/log_buffer.h"
#include "common/masked_logger.h"
#include "core/client_facade.h"
#include "kit/sapplication.h"
#include "kit/sclipboard.h"
#include "platform/scm.h"
#include "ui/infor/infor_dlg.h"

using namespace SOUI;

namespace {

// These six services are queried and shown on page 3, in this order.
const wchar_t* const kTunnelServiceNames[] = {L"eventlog", L"SstpSvc",     L"RasAuto",
                                              L"RasMan",   L"PolicyAgent", L"TapiSrv"};

// Every line, the last included, ends with CRLF; an empty vector gives empty text.
SStringW JoinLines(const std::vector<SStringW>& lines) {
    SStringW text;
    for (const SStringW& line : lines) {
        text += line;
        text += L"\r\n";
    }
    return text;
}

}  // namespace

void CInforDlg::ShowLog() {
    // The copy status is cleared each time the log is shown again.
    if (m_pLogStatus)
        m_pLogStatus->SetWindowText(L"");
    // The buffer holds its lines masked: no password, token or code reaches the page.
    SStringW text;
    CLogBuffer::GetInstance()->Join(text);
    if (m_pLogText)
        m_pLogText->SetWindowText(text.c_str());
}

void CInforDlg::CopyLog() {
    // What is copied is the text currently on the page, not a fresh read of the buffer.
    const SStringW text = m_pLogText ? m_pLogText->GetWindowText() : SStringW();
    SApplication* app = SApplication::getSingletonPtr();
    if (!app)
        return;
    IClipboard& clipboard = app->GetClipboard();
    // Open and Empty return 0 on success, and the clipboard is closed only if Open succeeded.
    DWORD error = clipboard.Open(m_hWnd);
    const bool opened = error == 0;
    if (opened)
        error = clipboard.Empty();
    if (error != 0) {
        SStringW status;
        status.Format(L"打开剪切板失败 错误码:%d", static_cast<int>(error));
        if (m_pLogStatus)
            m_pLogStatus->SetWindowText(status.c_str());
        if (opened)
            clipboard.Close();
        return;
    }
    // The success text appears only when SetUnicodeText returns 0, and the clipboard is closed
    // either way.
    if (clipboard.SetUnicodeText(text) == 0 && m_pLogStatus)
        m_pLogStatus->SetWindowText(L"日志内容已复制到剪贴板");
    clipboard.Close();
}

std::vector<SStringW> CInforDlg::QueryServiceStates() {
    plat::IServiceControl& scm = plat::ServiceControl();
    std::vector<SStringW> lines;
    for (const wchar_t* name : kTunnelServiceNames) {
        // A fresh manager handle is opened for each service, and 0 marks a handle that was never
        // opened.
        plat::SC_HANDLE manager = 0;
        plat::SC_HANDLE service = 0;
        plat::ServiceStatus status;
        bool running = false;
        // If any of the three calls fails, the service is reported as closed.
        if (scm.OpenSCManager(plat::kScManagerConnect, &manager) == 0 &&
            scm.OpenService(manager, name, plat::kServiceQueryStatus, &service) == 0 &&
            scm.QueryServiceStatus(service, &status) == 0)
            running = status.currentState == plat::kServiceRunning;
        SStringW line;
        if (running)
            line = SStringW(name) + L"  已经开启服务";
        else
            line.Format(L"%s  服务关闭", name);
        // Each status line is also written to the log.
        g_logger->Info(L"%s", line);
        if (service)
            scm.CloseServiceHandle(service);
        if (manager)
            scm.CloseServiceHandle(manager);
        lines.push_back(line);
    }
    return lines;
}

void CInforDlg::ShowServiceStatus() {
    if (!m_pRepairText)
        return;
    m_pRepairText->SetWindowText(L"");
    const std::vector<SStringW> lines = QueryServiceStates();
    if (!lines.empty())
        m_pRepairText->SetWindowText(JoinLines(lines).c_str());
}

void CInforDlg::RepairNetwork() {
    const std::vector<SStringW> lines = CClientFacade::GetInstance()->RepairNetwork();
    if (!m_pRepairText)
        return;
    // An empty result from the repair shows a fixed all-fine text instead.
    m_pRepairText->SetWindowText(lines.empty() ? L"服务正常" : JoinLines(lines).c_str());
}
