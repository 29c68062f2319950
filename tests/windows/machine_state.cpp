// The installer check's look at, and hand on, the machine under Wine, through the client's own
// code where the client would act:
//   machine_state install-ca <file>   the client's CA install (base64 text in the file), as
//                                     after a log-in; prints its result (0 added, 1 there)
//   machine_state usages <sha1>       the usages of that certificate of the machine's root
//                                     store: "none" when it is not held or has no such
//                                     property, else the object identifiers
//   machine_state has-ca -            1 when the root store holds the service's CA, else 0
//   machine_state autostart <program> the client's start at log-on, as a tick of its box;
//                                     prints the name recorded for the uninstaller
//   machine_state dacl <path>         the access-control list of a file or folder (SDDL)
//   machine_state mover-lock <folder> the update mover's lock on the program folder (any
//                                     spelling of it), taken as the mover takes it; prints
//                                     "held", then keeps it until its standard input ends
//   machine_state mover-name <folder> the name of that lock
//   machine_state installer-folder <folder>
//                                     the running installer's folder page: its read-only
//                                     folder field set to <folder> (as any program on the
//                                     desktop can), then its install button pressed; prints the
//                                     text of the message box the installer shows next, which
//                                     it answers OK
//   machine_state installer-page wait|cancel
//                                     the running installer's folder page: waits until it shows
//                                     (prints "shown"), then, for "cancel", presses Cancel
//   machine_state box <program>       the top-level window a process running <program> (its
//                                     file name) shows next, a message box: prints its title,
//                                     then the texts of its static controls (the kit draws its
//                                     own box: none), on a line each, then closes it
//   machine_state keep -              opens the desktop (prints "kept"), then does nothing until
//                                     it is ended: Wine's own processes stay up while it runs
//   machine_state squat <name>        another account's object made first under
//                                     "Global\<name>": a mutex whose owner is a user's SID, as
//                                     a standard user may make it; prints "held", then keeps
//                                     it until its standard input ends
// Exit code 0, or 1 with the error on stderr.
#include <windows.h>
// the Win32 headers first
#include <sddl.h>
// The layer names these itself.
#undef S_OK
#undef S_FALSE

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/autostart.h"
#include "platform/certstore.h"
#include "platform/file_security.h"
#include "platform/text.h"
#include "tunnel/cert_install.h"
#include "tunnel/restore_record.h"
#include "update/move_list/move_recovery.h"

namespace {

int Fail(const std::string& what, plat::DWORD error) {
    std::fprintf(stderr, "%s: %lu (0x%08lx)\n", what.c_str(), static_cast<unsigned long>(error),
                 static_cast<unsigned long>(error));
    return 1;
}

int InstallCa(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in)
        return Fail("cannot read " + file, 2);
    CCertInstall install;
    const int result = install.Install(text.str().c_str());
    if (result < 0)
        return Fail(plat::WideToUtf8(install.GetErrorText().str()), 0);
    std::printf("%d\n", result);
    return 0;
}

int Usages(const std::string& sha1) {
    plat::ICertStore& stores = plat::CertStore();
    plat::HCERTSTORE store = 0;
    if (const plat::DWORD error = stores.CertOpenStore(
            plat::kCertStoreProvSystemW, 0,
            plat::kCertSystemStoreLocalMachine | plat::kCertStoreOpenExistingFlag, L"ROOT",
            &store)) {
        return Fail("CertOpenStore", error);
    }
    std::vector<std::string> usages;
    const plat::DWORD error = stores.CertGetEnhancedKeyUsage(store, sha1, &usages);
    stores.CertCloseStore(store);
    if (error == plat::kCryptENotFound) {
        std::printf("none\n");
        return 0;
    }
    if (error != 0)
        return Fail("CertGetEnhancedKeyUsage", error);
    std::string line;
    for (const std::string& usage : usages)
        line += (line.empty() ? "" : " ") + usage;
    std::printf("%s\n", line.c_str());
    return 0;
}

// 1 when the root store holds the service's CA (the client's own look for it), else 0.
int HasCa() {
    CCertInstall install;
    std::printf("%d\n", install.FindVpnCa(L""));
    return 0;
}

int Autostart(const std::string& program) {
    std::wstring entry;
    if (const plat::DWORD error = plat::autostart::Enable(plat::Utf8ToWide(program), &entry))
        return Fail("Enable", error);
    if (const plat::DWORD error = RecordAutostart(entry))
        return Fail("RecordAutostart", error);
    std::printf("%s\n", plat::WideToUtf8(entry).c_str());
    return 0;
}

int Dacl(const std::string& path) {
    std::wstring sddl;
    if (const plat::DWORD error = plat::security::GetFileDacl(plat::Utf8ToWide(path), &sddl))
        return Fail("GetFileDacl", error);
    std::printf("%s\n", plat::WideToUtf8(sddl).c_str());
    return 0;
}

// Tells the caller and keeps what is held until the standard input ends.
int HoldUntilInputEnds() {
    std::printf("held\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

int HoldMoverLock(const std::string& folder) {
    const MoverLock lock(plat::Utf8ToWide(folder));
    if (const plat::DWORD error = lock.Error())
        return Fail("MoverLock", error);
    return HoldUntilInputEnds();
}

int MoverName(const std::string& folder) {
    std::wstring name;
    if (const plat::DWORD error = MoverLockName(plat::Utf8ToWide(folder), &name))
        return Fail("MoverLockName", error);
    std::printf("%s\n", plat::WideToUtf8(name).c_str());
    return 0;
}

int Squat(const std::string& name) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"O:S-1-5-21-1-2-3-1001D:(A;;GA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr))
        return Fail("ConvertStringSecurityDescriptorToSecurityDescriptorW", ::GetLastError());
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    HANDLE mutex =
        ::CreateMutexW(&attributes, TRUE, (L"Global\\" + plat::Utf8ToWide(name)).c_str());
    const DWORD error = ::GetLastError();
    ::LocalFree(descriptor);
    if (!mutex || error == ERROR_ALREADY_EXISTS)
        return Fail("CreateMutexW", mutex ? error : ::GetLastError());
    const int result = HoldUntilInputEnds();
    ::CloseHandle(mutex);
    return result;
}

}  // namespace

// Waits up to 60 s for `find` to give a window.
HWND WaitForWindow(const std::function<HWND()>& find) {
    for (int tries = 0; tries < 600; ++tries) {
        if (HWND found = find())
            return found;
        ::Sleep(100);
    }
    return nullptr;
}

// The running installer's top window and its folder page's field, waited for.
HWND WaitForFolderPage(HWND* top) {
    return WaitForWindow([top] {
        *top = ::FindWindowW(L"#32770", nullptr);
        HWND page = *top ? ::FindWindowExW(*top, nullptr, L"#32770", nullptr) : nullptr;
        return page ? ::GetDlgItem(page, 1019) : nullptr;  // the folder's field
    });
}

// The texts of a box's static controls, one after the other.
std::wstring StaticTexts(HWND box) {
    std::wstring said;
    for (HWND child = ::FindWindowExW(box, nullptr, L"Static", nullptr); child;
         child = ::FindWindowExW(box, child, L"Static", nullptr)) {
        wchar_t part[1024] = {};
        ::GetWindowTextW(child, part, 1024);
        said += part;
    }
    return said;
}

int ForceInstallerFolder(const std::string& folder) {
    HWND top = nullptr;
    HWND field = WaitForFolderPage(&top);
    if (!field)
        return Fail("no folder page of the installer", 0);
    const std::wstring text = plat::Utf8ToWide(folder);
    ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::PostMessageW(top, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(top, IDOK)));
    // The message box: another dialog window of the installer's process (its sections run on a
    // thread of their own), with its text.
    DWORD installer = 0;
    ::GetWindowThreadProcessId(top, &installer);
    HWND box = WaitForWindow([top, installer] {
        HWND found = nullptr;
        for (HWND w = ::FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w && !found;
             w = ::FindWindowExW(nullptr, w, L"#32770", nullptr)) {
            DWORD process = 0;
            ::GetWindowThreadProcessId(w, &process);
            if (w != top && ::IsWindowVisible(w) && process == installer)
                found = w;
        }
        return found;
    });
    if (!box)
        return Fail("no message box of the installer", 0);
    std::printf("%s\n", plat::WideToUtf8(StaticTexts(box)).c_str());
    std::fflush(stdout);
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
}

// "wait": until the folder page shows (the installer's start and its checks are behind it);
// "cancel": its Cancel button pressed.
int InstallerPage(const std::string& action) {
    HWND top = nullptr;
    if (!WaitForFolderPage(&top))
        return Fail("no folder page of the installer", 0);
    if (action == "cancel")
        ::PostMessageW(top, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(top, IDCANCEL)));
    else if (action != "wait")
        return Fail("no such action on the folder page: " + action, 0);
    std::printf("shown\n");
    return 0;
}

// The file name of the program a window's process runs; "" when it cannot be read.
std::wstring ProgramOf(HWND window) {
    DWORD id = 0;
    ::GetWindowThreadProcessId(window, &id);
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return std::wstring();
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const bool read = ::QueryFullProcessImageNameW(process, 0, path, &size);
    ::CloseHandle(process);
    if (!read)
        return std::wstring();
    const std::wstring full(path, size);
    const size_t slash = full.find_last_of(L"\\/");
    return slash == std::wstring::npos ? full : full.substr(slash + 1);
}

int CloseBox(const std::string& program) {
    const std::wstring wanted = plat::Utf8ToWide(program);
    HWND box = WaitForWindow([&wanted] {
        struct Search {
            const std::wstring* program;
            HWND found;
        } search{&wanted, nullptr};
        ::EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
                auto* look = reinterpret_cast<Search*>(param);
                if (::IsWindowVisible(window) &&
                    ::lstrcmpiW(ProgramOf(window).c_str(), look->program->c_str()) == 0) {
                    look->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    });
    if (!box)
        return Fail("no window of " + program, 0);
    wchar_t title[256] = {};
    ::GetWindowTextW(box, title, 256);
    std::printf("%s\n%s\n", plat::WideToUtf8(title).c_str(),
                plat::WideToUtf8(StaticTexts(box)).c_str());
    std::fflush(stdout);
    ::PostMessageW(box, WM_CLOSE, 0, 0);
    return 0;
}

int Keep() {
    ::GetDesktopWindow();
    std::printf("kept\n");
    std::fflush(stdout);
    ::Sleep(INFINITE);
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: machine_state "
                     "install-ca|usages|has-ca|autostart|dacl|mover-lock|mover-name|squat|"
                     "installer-folder|installer-page|box|keep "
                     "<argument>\n");
        return 2;
    }
    const std::string command = argv[1];
    if (command == "install-ca")
        return InstallCa(argv[2]);
    if (command == "usages")
        return Usages(argv[2]);
    if (command == "has-ca")
        return HasCa();
    if (command == "autostart")
        return Autostart(argv[2]);
    if (command == "dacl")
        return Dacl(argv[2]);
    if (command == "mover-lock")
        return HoldMoverLock(argv[2]);
    if (command == "mover-name")
        return MoverName(argv[2]);
    if (command == "squat")
        return Squat(argv[2]);
    if (command == "installer-folder")
        return ForceInstallerFolder(argv[2]);
    if (command == "installer-page")
        return InstallerPage(argv[2]);
    if (command == "box")
        return CloseBox(argv[2]);
    if (command == "keep")
        return Keep();
    std::fprintf(stderr, "unknown command %s\n", command.c_str());
    return 2;
}
