// The command-line rules of Windows and the test overrides, the same for every backend.
#include "process_common.h"

#include <mutex>

#include "platform/process.h"

namespace plat {
namespace {

std::mutex g_commandLineLock;
std::optional<std::wstring> g_commandLineOverride;

std::mutex g_exitHookLock;
std::function<void(int)> g_exitHook;

bool NeedsQuotes(const std::wstring& arg) {
    return arg.empty() || arg.find_first_of(L" \t\n\v\"") != std::wstring::npos;
}

// Quotes one argument so that the Windows command-line parser gives it back unchanged.
void AppendQuoted(const std::wstring& arg, std::wstring* out) {
    if (!NeedsQuotes(arg)) {
        out->append(arg);
        return;
    }
    out->push_back(L'"');
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped; others stay as they are.
        out->append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out->push_back(c);
    }
    out->append(backslashes * 2, L'\\');  // they precede the closing quote
    out->push_back(L'"');
}

}  // namespace

std::wstring JoinCommandLine(const std::vector<std::wstring>& args) {
    std::wstring line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            line.push_back(L' ');
        AppendQuoted(args[i], &line);
    }
    return line;
}

std::optional<std::wstring> CommandLineOverride() {
    std::lock_guard<std::mutex> guard(g_commandLineLock);
    return g_commandLineOverride;
}

void SetCommandLineForTest(std::optional<std::wstring> line) {
    std::lock_guard<std::mutex> guard(g_commandLineLock);
    g_commandLineOverride = std::move(line);
}

std::function<void(int)> ExitHook() {
    std::lock_guard<std::mutex> guard(g_exitHookLock);
    return g_exitHook;
}

void SetExitHookForTest(std::function<void(int)> hook) {
    std::lock_guard<std::mutex> guard(g_exitHookLock);
    g_exitHook = std::move(hook);
}

}  // namespace plat
