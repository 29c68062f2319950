// The clipboard of the simulation: one per process, opened by one thread at a time. Its text
// is held here, or on the display's clipboard once a display was handed over.
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/clipboard.h"
#include "platform/errors.h"
#include "platform/src/sim/display_desktop.h"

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

// 0 when the calling thread has the clipboard open, with the display to use (null: none).
// The display is asked outside the lock, as it may wait for its own thread.
DWORD Access(std::shared_ptr<IDisplayDesktop>* display) {
    State& state = Board();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!OpenHere(state))
        return kErrorClipboardNotOpen;
    *display = CurrentDisplayDesktop();
    return 0;
}

DWORD PutText(std::wstring text) {
    std::shared_ptr<IDisplayDesktop> display;
    if (const DWORD error = Access(&display))
        return error;
    if (display)
        return display->SetClipboardText(text) ? 0 : kErrorAccessDenied;
    State& state = Board();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.text = std::move(text);
    return 0;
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
    return PutText(std::wstring());
}

DWORD SetUnicodeText(std::wstring_view text) {
    return PutText(std::wstring(text.substr(0, text.find(L'\0'))));
}

DWORD GetUnicodeText(std::wstring* text) {
    if (!text)
        return kErrorInvalidParameter;
    std::shared_ptr<IDisplayDesktop> display;
    if (const DWORD error = Access(&display))
        return error;
    if (display) {
        std::wstring read;
        if (!display->GetClipboardText(&read))
            return kErrorAccessDenied;
        *text = read.substr(0, read.find(L'\0'));
        return 0;
    }
    State& state = Board();
    std::lock_guard<std::mutex> lock(state.mutex);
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
