#include "kit/sui_driver_channel.h"

#include <SDL.h>
// Only for X11 window ids (on Windows it brings <windows.h>, whose names clash with the kit's).
#ifdef SDL_VIDEO_DRIVER_X11
#include <SDL_syswm.h>
#endif

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>

#include "kit/scombo_view.h"
#include "kit/sdl/ssdl_backend.h"
#include "kit/sedit.h"
#include "kit/shost_wnd.h"
#include "kit/slist_view.h"
#include "kit/sui_driver.h"
#include "loop/msg_core.h"
#include "platform/config.h"
#include "platform/text.h"
#include "sdl/driver_channel_socket.h"

namespace SOUI {

namespace {

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(ch) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof(buf), "\\u%04x", static_cast<unsigned>(ch));
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

std::string Quote(const SStringW& text) {
    return Quote(plat::WideToUtf8(text.c_str()));
}

const char* JsonBool(bool value) {
    return value ? "true" : "false";
}

std::string Rect(const CRect& rc) {
    return "[" + std::to_string(rc.left) + "," + std::to_string(rc.top) + "," +
           std::to_string(rc.right) + "," + std::to_string(rc.bottom) + "]";
}

std::string Error(const std::string& why) {
    return "{\"ok\":false,\"error\":" + Quote(why) + "}";
}

const char kOk[] = "{\"ok\":true}";

// The first word of *rest, taken off it (blanks around it dropped).
std::string Word(std::string* rest) {
    const size_t start = rest->find_first_not_of(' ');
    if (start == std::string::npos) {
        rest->clear();
        return std::string();
    }
    const size_t end = rest->find(' ', start);
    std::string word =
        rest->substr(start, end == std::string::npos ? std::string::npos : end - start);
    rest->erase(0, end == std::string::npos ? rest->size() : end + 1);
    return word;
}

bool IsInputVerb(const std::string& verb) {
    return verb == "click" || verb == "rclick" || verb == "type" || verb == "key" || verb == "tray";
}

unsigned long XWindowOf(SSdlBackend* sdl, HWND hwnd) {
    SDL_Window* window = sdl ? sdl->GetSdlWindow(hwnd) : nullptr;
    if (!window)
        return 0;
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<unsigned long>(info.info.x11.window);
#else
    return 0;  // no X11 window (Windows)
#endif
}

// Whether the host's window is on the screen: the kit shows a host at once, the display maps
// its window at the next frame. Without a display backend the kit's word holds.
bool OnScreen(SSdlBackend* sdl, SHostWnd& host) {
    if (!host.IsWindowVisible())
        return false;
    if (!sdl)
        return true;
    SDL_Window* window = sdl->GetSdlWindow(host.GetHostHwnd());
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0;
}

// The window with the name below root: the first shown one in tree order, else the first.
SWindow* FindBelow(SWindow* root, const SStringW& name) {
    SWindow* first = nullptr;
    std::vector<SWindow*> stack{root};
    while (!stack.empty()) {
        SWindow* w = stack.back();
        stack.pop_back();
        if (w != root && name == w->GetName()) {
            if (w->IsVisible(TRUE))
                return w;
            if (!first)
                first = w;
        }
        for (int i = w->GetChildrenCount() - 1; i >= 0; --i)
            stack.push_back(w->GetChild(i));
    }
    return first;
}

// The first shown window below root with the text.
SWindow* FindByText(SWindow* root, const SStringW& text) {
    for (int i = 0; i < root->GetChildrenCount(); ++i) {
        SWindow* child = root->GetChild(i);
        if (child->IsVisible(TRUE) && child->GetWindowText() == text)
            return child;
        if (SWindow* found = FindByText(child, text))
            return found;
    }
    return nullptr;
}

// The texts of the windows below root, tab-separated (a row's cells).
void CollectTexts(SWindow* root, SStringW* out) {
    for (int i = 0; i < root->GetChildrenCount(); ++i) {
        SWindow* child = root->GetChild(i);
        const SStringW text = child->GetWindowText();
        if (!text.IsEmpty()) {
            if (!out->IsEmpty())
                *out += L"\t";
            *out += text;
        }
        CollectTexts(child, out);
    }
}

// The rows of a list view, or of a combo's drop-down list.
SListView* RowsOf(SWindow* wnd) {
    if (auto* list = dynamic_cast<SListView*>(wnd))
        return list;
    if (auto* combo = dynamic_cast<SComboView*>(wnd))
        return combo->GetListView();
    return nullptr;
}

// "name", "name#row" (a row of that list or combo) or "name#row/child" (a named window
// in the row).
SWindow* ResolveTarget(SHostWnd& host, const std::string& spec) {
    if (!spec.empty() && spec[0] == '=')
        return FindByText(&host, SStringW(plat::Utf8ToWide(spec.substr(1)).c_str()));
    const size_t hash = spec.find('#');
    SWindow* wnd = FindBelow(&host, SStringW(plat::Utf8ToWide(spec.substr(0, hash)).c_str()));
    if (hash == std::string::npos || !wnd)
        return wnd;
    const size_t slash = spec.find('/', hash);
    const std::string rowText =
        spec.substr(hash + 1, slash == std::string::npos ? std::string::npos : slash - hash - 1);
    char* end = nullptr;
    const long row = std::strtol(rowText.c_str(), &end, 10);
    SListView* list = RowsOf(wnd);
    if (rowText.empty() || *end || !list || row < 0 || row >= list->GetItemCount())
        return nullptr;
    // A user scrolls a row into view before reaching it.
    list->EnsureVisible(static_cast<int>(row));
    SWindow* panel = list->GetItemPanel(static_cast<int>(row));
    if (!panel || slash == std::string::npos)
        return panel;
    return FindBelow(panel, SStringW(plat::Utf8ToWide(spec.substr(slash + 1)).c_str()));
}

}  // namespace

std::unique_ptr<SUiDriverChannel> SUiDriverChannel::StartFromSettings(SApplication& app,
                                                                      SSdlBackend* sdl) {
#ifdef _WIN32
    // Never from the environment, which any process of the user may set for this elevated one.
    const std::string path = plat::Config().driverChannel;
#else
    const char* variable = std::getenv(kEnvVariable);
    const std::string path = variable ? variable : "";
#endif
    if (path.empty())
        return nullptr;
    auto channel = std::make_unique<SUiDriverChannel>(app, sdl, path);
    if (!channel->IsListening()) {
        std::fprintf(stderr, "driver channel: %s\n", channel->GetError().c_str());
        return nullptr;
    }
    return channel;
}

SUiDriverChannel::SUiDriverChannel(SApplication& app, SSdlBackend* sdl, const std::string& path)
    : m_app(app), m_sdl(sdl) {
    m_socket = std::make_unique<detail::DriverChannelSocket>(
        path, [this](const std::string& line) { return Serve(line); });
    m_error = m_socket->GetError();
}

struct SUiDriverChannel::Action {
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    bool finished = false;
    std::string reply;
    std::thread thread;
};

SUiDriverChannel::~SUiDriverChannel() {
    // Calls already sent to the UI thread are served (they do nothing now) so that
    // the socket's thread and the input threads can end.
    m_stopping = true;
    m_socket->RequestStop();
    const std::shared_ptr<detail::MsgCore> core = detail::CurrentMsgCore();
    auto busy = [this] {
        if (m_socket->IsServing())
            return true;
        std::lock_guard<std::mutex> guard(m_actionsLock);
        for (const auto& action : m_actions) {
            std::lock_guard<std::mutex> actionGuard(action->lock);
            if (!action->finished)
                return true;
        }
        return false;
    };
    while (core && busy()) {
        const uint64_t seq = core->WakeSeq();
        if (!core->RunOneSent())
            core->Wait(false, seq,
                       std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    }
    m_socket->Stop();
    for (const auto& action : m_actions)
        if (action->thread.joinable())
            action->thread.join();
}

bool SUiDriverChannel::IsListening() const {
    return m_socket->IsListening();
}

std::string SUiDriverChannel::Serve(const std::string& line) {
    if (m_stopping)
        return Error("closing");
    std::string rest = line;
    if (IsInputVerb(Word(&rest)))
        return RunInput(line);
    std::string reply = Error("closed");
    m_app.InvokeOnUiThread([&]() -> LRESULT {
        reply = m_stopping ? Error("closing") : Execute(line);
        return 0;
    });
    return reply;
}

std::string SUiDriverChannel::RunInput(const std::string& line) {
    // The input runs on a thread of its own, so that a modal loop it opens does not
    // hold the channel: later commands are served by that loop.
    auto action = std::make_shared<Action>();
    {
        std::lock_guard<std::mutex> guard(m_actionsLock);
        for (auto it = m_actions.begin(); it != m_actions.end();) {
            bool finished;
            {
                std::lock_guard<std::mutex> actionGuard((*it)->lock);
                finished = (*it)->finished;
            }
            if (finished) {
                (*it)->thread.join();
                it = m_actions.erase(it);
            } else {
                ++it;
            }
        }
        m_actions.push_back(action);
        action->thread = std::thread([this, action, line] {
            m_app.InvokeOnUiThread([&]() -> LRESULT {
                {
                    std::lock_guard<std::mutex> guard(action->lock);
                    action->started = true;
                }
                action->changed.notify_all();
                std::string reply = m_stopping ? Error("closing") : Execute(line);
                std::lock_guard<std::mutex> guard(action->lock);
                action->reply = std::move(reply);
                return 0;
            });
            std::lock_guard<std::mutex> guard(action->lock);
            if (!action->started)
                action->reply = Error("closed");
            action->finished = true;
            action->changed.notify_all();
        });
    }
    {
        std::unique_lock<std::mutex> guard(action->lock);
        action->changed.wait(guard, [&] { return action->started || action->finished; });
    }
    // Served after the input has run, or by a loop it runs: the pumping that follows a click,
    // or a modal loop it opened (which keeps serving the next ones).
    auto finished = [&] {
        std::lock_guard<std::mutex> guard(action->lock);
        return !action->reply.empty();
    };
    for (int round = 0; round < 3 && !finished(); ++round)
        m_app.InvokeOnUiThread([]() -> LRESULT { return 0; });
    std::lock_guard<std::mutex> guard(action->lock);
    if (!action->reply.empty())
        return action->reply;
    return "{\"ok\":true,\"done\":false}";
}

SHostWnd* SUiDriverChannel::FindHost(const std::string& layout) const {
    if (layout == kMenuLayout)
        return m_sdl ? m_app.GetHost(m_sdl->GetOpenMenu()) : nullptr;
    const SStringW key(plat::Utf8ToWide(layout).c_str());
    const SStringW prefixed = SStringW(L"LAYOUT:") + key;
    SHostWnd* found = nullptr;
    for (SHostWnd* host : m_app.GetHosts()) {
        if (!host->IsWindow() || (host->GetLayoutKey() != key && host->GetLayoutKey() != prefixed))
            continue;
        if (!found || host->IsWindowVisible() || !found->IsWindowVisible())
            found = host;
    }
    return found;
}

std::string SUiDriverChannel::Execute(const std::string& line) {
    // What the reply tells (shown, where) is what the display shows: windows shown or
    // moved since the loop last ran are put on the display first, so that a real click
    // sent at once to a reported point reaches that window and not the one below.
    if (m_sdl)
        m_sdl->Sync();
    std::string rest = line;
    const std::string verb = Word(&rest);
    if (verb == "windows")
        return Windows();
    if (verb == "tray") {
        const std::string button = Word(&rest);
        const std::string id = Word(&rest);
        if (button != "left" && button != "right")
            return Error("tray needs left or right");
        return Tray(button == "right", id);
    }
    const std::string layout = Word(&rest);
    if (verb.empty() || layout.empty())
        return Error("unknown command");
    SHostWnd* host = FindHost(layout);
    if (!host)
        return Error("no window " + layout);
    SUiDriver driver(m_app);
    if (verb == "shot") {
        if (rest.empty())
            return Error("shot needs a path");
        if (!m_sdl || !m_sdl->SaveScreenshot(host->GetHostHwnd(), rest))
            return Error("cannot write " + rest);
        return kOk;
    }
    if (verb == "key") {
        if (rest.empty() || !driver.Key(*host, SStringW(plat::Utf8ToWide(rest).c_str())))
            return Error("bad key " + rest);
        return kOk;
    }
    const std::string name = Word(&rest);
    if (name.empty())
        return Error(verb + " needs a control name");
    SWindow* target = ResolveTarget(*host, name);
    if (verb == "find")
        return Find(*host, target);
    bool done = false;
    if (verb == "click")
        done = driver.ClickWindow(target);
    else if (verb == "rclick")
        done = driver.RightClick(*host, SStringW(plat::Utf8ToWide(name).c_str()));
    else if (verb == "type")
        done = driver.Type(*host, SStringW(plat::Utf8ToWide(name).c_str()),
                           SStringW(plat::Utf8ToWide(rest).c_str()));
    else
        return Error("unknown command " + verb);
    return done ? kOk : Error("no shown control " + name);
}

std::string SUiDriverChannel::Windows() const {
    std::string out = "{\"ok\":true,\"windows\":[";
    bool first = true;
    for (SHostWnd* host : m_app.GetHosts()) {
        if (!host->IsWindow())
            continue;
        if (!first)
            out += ",";
        first = false;
        const bool menu = m_sdl && host->GetHostHwnd() == m_sdl->GetOpenMenu();
        out += "{\"layout\":" + Quote(host->GetLayoutKey()) + ",\"menu\":" + JsonBool(menu) +
               ",\"title\":" + Quote(host->GetTitle()) +
               ",\"shown\":" + JsonBool(OnScreen(m_sdl, *host)) +
               ",\"rect\":" + Rect(host->GetWindowRect()) +
               ",\"xid\":" + std::to_string(XWindowOf(m_sdl, host->GetHostHwnd())) + "}";
    }
    return out + "]}";
}

std::string SUiDriverChannel::Find(SHostWnd& host, SWindow* wnd) const {
    if (!wnd)
        return "{\"ok\":true,\"exists\":false}";
    // A password is never sent out: its length shows as stars.
    SStringW text = wnd->GetWindowText();
    if (dynamic_cast<const SItemPanel*>(wnd))
        CollectTexts(wnd, &text);
    const auto* edit = dynamic_cast<const SEdit*>(wnd);
    if (edit && edit->IsPassword())
        text = SStringW(std::wstring(static_cast<size_t>(text.GetLength()), L'*').c_str());
    CRect rc = wnd->GetWindowRect();
    const CRect hostRect = host.GetWindowRect();
    rc.OffsetRect(hostRect.left, hostRect.top);
    std::string rows;
    if (const SListView* list = RowsOf(wnd))
        rows = ",\"rows\":" + std::to_string(list->GetItemCount()) +
               ",\"selected\":" + std::to_string(list->GetSel());
    const bool shown = wnd->IsVisible(TRUE) && OnScreen(m_sdl, host);
    return std::string("{\"ok\":true,\"exists\":true,\"shown\":") + JsonBool(shown) +
           ",\"enabled\":" + JsonBool(!wnd->IsDisabled(TRUE)) +
           ",\"checked\":" + JsonBool(wnd->IsChecked()) + ",\"text\":" + Quote(text) +
           ",\"rect\":" + Rect(rc) + rows + "}";
}

std::string SUiDriverChannel::Tray(bool right, const std::string& id) {
    const std::vector<STrayHost::Icon> icons = m_app.GetTray().GetIcons();
    for (auto it = icons.rbegin(); it != icons.rend(); ++it) {
        if (!id.empty() && std::to_string(it->id) != id)
            continue;
        SUiDriver driver(m_app);
        return driver.TrayClick(it->hwnd, it->id, right) ? kOk : Error("tray click failed");
    }
    return Error("no tray icon");
}

}  // namespace SOUI
