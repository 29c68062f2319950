// The clipboard of the simulation: one per process, opened by one thread at a time.
#include <mutex>
#include <optional>
#include <thread>

#include "platform/clipboard.h"
#include "platform/errors.h"

namespace plat::clipboard {
namespace {

struct State {
    std::mutex mutex;
    std::optional<std::thread::id> openBy;
    uintptr_t owner = 0;
    std::wstring text;
};

State& Board() {
    static State state;
    return state;
}

bool OpenHere(const State& state) {
    return state.openBy && *state.openBy == std::this_thread::get_id();
}

}  // namespace

DWORD Open(uintptr_t owner) {
    State& state = Board();
    std::lock_guard<std::mutex> lock(state.mutex);
    // As Windows: refused only when both the window and the thread differ; a thread opening
    // it for the same window takes it over.
    if (state.openBy && !OpenHere(state) && owner != state.owner)
        return kErrorAccessDenied;
    state.openBy = std::this_thread::get_id();
    state.owner = owner;
    return 0;
}

DWORD Empty() {
    State& state = Board();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!OpenHere(state))
        return kErrorClipboardNotOpen;
    state.text.clear();
    return 0;
}

DWORD SetUnicodeText(std::wstring_view text) {
    State& state = Board();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!OpenHere(state))
        return kErrorClipboardNotOpen;
    state.text.assign(text.substr(0, text.find(L'\0')));
    return 0;
}

DWORD GetUnicodeText(std::wstring* text) {
    if (!text)
        return kErrorInvalidParameter;
    State& state = Board();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!OpenHere(state))
        return kErrorClipboardNotOpen;
    *text = state.text;
    return 0;
}

DWORD Close() {
    State& state = Board();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!OpenHere(state))
        return kErrorClipboardNotOpen;
    state.openBy.reset();
    return 0;
}

}  // namespace plat::clipboard
