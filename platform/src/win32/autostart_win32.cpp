// Start at log-on through the Task Scheduler: a task per user, registered from its XML
// definition (platform/src/logon_task.h). A Run value cannot do it: Windows does not start a
// program that asks for administrator rights from there, and with an administrator's
// credentials typed in over the user's shoulder HKCU is that administrator's hive.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <oleauto.h>
#include <sddl.h>
#include <taskschd.h>
#include <wtsapi32.h>

#include <vector>

#include "platform/autostart.h"
#include "platform/errors.h"
#include "platform/src/logon_task.h"
#include "platform/src/win32/com_holders.h"

namespace plat::autostart {
namespace {

using win32com::Com;
using win32com::ComScope;
using win32com::TextVariant;

// A BSTR freed when the holder ends.
class Bstr {
public:
    explicit Bstr(const std::wstring& text = std::wstring())
        : m_b(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { ::SysFreeString(m_b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR get() const { return m_b; }
    BSTR* out() {
        ::SysFreeString(m_b);
        m_b = nullptr;
        return &m_b;
    }
    std::wstring text() const { return m_b ? std::wstring(m_b, ::SysStringLen(m_b)) : L""; }

private:
    BSTR m_b;
};

template <typename T>
void FreeWts(T* memory) {
    if (memory)
        ::WTSFreeMemory(memory);
}

// The user logged on to this process's session, as "DOMAIN\name" and as SID text: the
// desktop's user, who ticked the box, even when the program runs with another administrator's
// rights.
DWORD InteractiveUser(std::wstring* sid, std::wstring* accountName = nullptr) {
    ::DWORD session = 0;
    if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &session))
        return ::GetLastError();
    LPWSTR name = nullptr;
    LPWSTR domain = nullptr;
    ::DWORD bytes = 0;
    if (!::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, WTSUserName, &name,
                                       &bytes)) {
        return ::GetLastError();
    }
    if (!::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, WTSDomainName, &domain,
                                       &bytes)) {
        const DWORD error = ::GetLastError();
        FreeWts(name);
        return error;
    }
    const std::wstring account =
        (domain && *domain ? std::wstring(domain) + L"\\" : std::wstring()) + win32::Field(name);
    const bool nobody = !name || !*name;
    FreeWts(name);
    FreeWts(domain);
    if (nobody)
        return kErrorNoSuchLogonSession;

    std::vector<BYTE> sidBytes(SECURITY_MAX_SID_SIZE);
    ::DWORD sidSize = static_cast<::DWORD>(sidBytes.size());
    std::vector<wchar_t> domainName(256);
    ::DWORD domainSize = static_cast<::DWORD>(domainName.size());
    SID_NAME_USE use;
    if (!::LookupAccountNameW(nullptr, account.c_str(), sidBytes.data(), &sidSize,
                              domainName.data(), &domainSize, &use)) {
        return ::GetLastError();
    }
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sidBytes.data(), &text))
        return ::GetLastError();
    *sid = text;
    ::LocalFree(text);
    if (accountName)
        *accountName = account;
    return 0;
}

// The root folder of the Task Scheduler.
// The Task Scheduler's root folder, with COM for this thread while it is held.
class SchedulerRoot {
public:
    DWORD Open() {
        if (!m_com.ok())
            return static_cast<DWORD>(m_com.result());
        return OpenRoot();
    }
    ITaskFolder* operator->() const { return m_folder.get(); }

private:
    DWORD OpenRoot();

    const ComScope m_com;  // ends after the folder is released
    Com<ITaskFolder> m_folder;
};

DWORD SchedulerRoot::OpenRoot() {
    Com<ITaskService> service;
    HRESULT hr = ::CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_ITaskService, reinterpret_cast<void**>(service.out()));
    if (FAILED(hr))
        return static_cast<DWORD>(hr);
    VARIANT none;
    ::VariantInit(&none);
    hr = service->Connect(none, none, none, none);
    if (FAILED(hr))
        return static_cast<DWORD>(hr);
    const Bstr root(L"\\");
    hr = service->GetFolder(root.get(), m_folder.out());
    return FAILED(hr) ? static_cast<DWORD>(hr) : 0;
}

bool IsNotFound(HRESULT hr) {
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
           hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

// The command of the task's first action when it runs a program; "" otherwise.
std::wstring FirstCommand(IRegisteredTask* task) {
    Com<ITaskDefinition> definition;
    Com<IActionCollection> actions;
    Com<IAction> action;
    Com<IExecAction> exec;
    Bstr path;
    if (FAILED(task->get_Definition(definition.out())) ||
        FAILED(definition->get_Actions(actions.out())) ||
        FAILED(actions->get_Item(1, action.out())) ||
        FAILED(action->QueryInterface(IID_IExecAction, reinterpret_cast<void**>(exec.out()))) ||
        FAILED(exec->get_Path(path.out()))) {
        return std::wstring();
    }
    return path.text();
}

}  // namespace

DWORD Query(const std::wstring& program, bool* on) {
    if (!on)
        return kErrorInvalidParameter;
    *on = false;
    std::wstring sid;
    if (const DWORD error = InteractiveUser(&sid))
        return error;
    SchedulerRoot folder;
    if (const DWORD error = folder.Open())
        return error;
    Com<IRegisteredTask> task;
    const Bstr name(LogonTaskName(sid));
    const HRESULT hr = folder->GetTask(name.get(), task.out());
    if (IsNotFound(hr))
        return 0;
    if (FAILED(hr))
        return static_cast<DWORD>(hr);
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (const HRESULT read = task->get_Enabled(&enabled); FAILED(read))
        return static_cast<DWORD>(read);
    const std::wstring command = FirstCommand(task.get());
    const std::wstring ours = TaskCommand(program);
    // Paths compare as the file system does: case-blind, not by the user's locale.
    *on = enabled != VARIANT_FALSE &&
          ::CompareStringOrdinal(command.c_str(), static_cast<int>(command.size()), ours.c_str(),
                                 static_cast<int>(ours.size()), TRUE) == CSTR_EQUAL;
    return 0;
}

DWORD Enable(const std::wstring& program, std::wstring* entry) {
    std::wstring sid;
    std::wstring account;
    if (const DWORD error = InteractiveUser(&sid, &account))
        return error;
    SchedulerRoot folder;
    if (const DWORD error = folder.Open())
        return error;
    const std::wstring taskName = LogonTaskName(sid);
    const Bstr name(taskName);
    const Bstr xml(LogonTaskXml(sid, program));
    const TextVariant user(account.c_str());
    if (!user.ok())
        return static_cast<DWORD>(E_OUTOFMEMORY);
    VARIANT none;
    ::VariantInit(&none);
    Com<IRegisteredTask> task;
    const HRESULT hr =
        folder->RegisterTask(name.get(), xml.get(), TASK_CREATE_OR_UPDATE, user.get(), none,
                             TASK_LOGON_INTERACTIVE_TOKEN, none, task.out());
    if (FAILED(hr))
        return static_cast<DWORD>(hr);
    if (entry)
        *entry = taskName;
    return 0;
}

DWORD Disable() {
    std::wstring sid;
    if (const DWORD error = InteractiveUser(&sid))
        return error;
    SchedulerRoot folder;
    if (const DWORD error = folder.Open())
        return error;
    const Bstr name(LogonTaskName(sid));
    const HRESULT hr = folder->DeleteTask(name.get(), 0);
    return FAILED(hr) && !IsNotFound(hr) ? static_cast<DWORD>(hr) : 0;
}

}  // namespace plat::autostart
