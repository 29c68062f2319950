// The shell hand-over with the "open" verb: no parameters, no command line. The program runs
// elevated and never opens an address itself (ShellExecute here would start the program of a
// class the user's unelevated processes may have registered, with this process's rights):
// every address goes to the desktop's own shell (Explorer, the user's unelevated process)
// through its window's automation objects, or is not opened. Each call below but the first
// goes into Explorer's process and returns when Explorer answers.
#include <winsock2.h>
// winsock2.h before windows.h
#include <windows.h>
// The shell's headers hold inline code that uses S_OK, which the backend's header takes away:
// they come first, and this file builds on its own.
#include <exdisp.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include "platform/src/win32/com_holders.h"
#include "platform/src/win32/win32_util.h"

#include "platform/errors.h"
#include "platform/shell.h"
#include "platform/src/shell_backend.h"

namespace plat::shell {
namespace {

using win32com::Com;
using win32com::ComScope;
using win32com::TextVariant;

// Runs the "open" verb on the address in the desktop's shell: its window's browser, the view
// it shows, that view's automation object and the shell application behind it. The address
// goes over only while the caller still wants it.
HRESULT OpenInDesktopShell(const std::wstring& url, const std::function<bool()>& wanted) {
    ComScope com;
    if (!com.ok())
        return E_FAIL;
    Com<IShellWindows> windows;
    HRESULT hr = ::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER,
                                    IID_IShellWindows, windows.outVoid());
    if (FAILED(hr))
        return hr;
    VARIANT none;
    ::VariantInit(&none);
    VARIANT root;
    ::VariantInit(&root);
    long window = 0;
    Com<IDispatch> desktop;
    hr =
        windows->FindWindowSW(&none, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktop.out());
    if (hr != S_OK || !desktop.get())
        return FAILED(hr) ? hr : E_FAIL;
    Com<IServiceProvider> services;
    if (FAILED(hr = desktop->QueryInterface(IID_IServiceProvider, services.outVoid())))
        return hr;
    Com<IShellBrowser> browser;
    if (FAILED(hr = services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                           browser.outVoid())))
        return hr;
    Com<IShellView> view;
    if (FAILED(hr = browser->QueryActiveShellView(view.out())))
        return hr;
    Com<IDispatch> background;
    if (FAILED(hr = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.outVoid())))
        return hr;
    Com<IShellFolderViewDual> folderView;
    if (FAILED(hr = background->QueryInterface(IID_IShellFolderViewDual, folderView.outVoid())))
        return hr;
    Com<IDispatch> application;
    if (FAILED(hr = folderView->get_Application(application.out())))
        return hr;
    Com<IShellDispatch2> shell;
    if (FAILED(hr = application->QueryInterface(IID_IShellDispatch2, shell.outVoid())))
        return hr;
    if (!wanted())
        return E_ABORT;
    BSTR file = ::SysAllocString(url.c_str());
    if (!file)
        return E_OUTOFMEMORY;
    const TextVariant verb(L"open");
    VARIANT show;
    ::VariantInit(&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    hr = verb.ok() ? shell->ShellExecute(file, none, none, verb.get(), show) : E_OUTOFMEMORY;
    ::SysFreeString(file);
    return hr;
}

}  // namespace

void SetOpenerForTest(const std::wstring&) {}

DWORD detail::HandOver(const std::wstring& url, const std::function<bool()>& wanted) {
    return FAILED(OpenInDesktopShell(url, wanted)) ? kErrorDesktopShellUnreachable : 0;
}

}  // namespace plat::shell
