// The UI test driver reached from another process: a local socket that takes one
// command per line and answers each with one line of JSON. Off unless the
// environment variable SUI_DRIVER_CHANNEL names the socket's path; the socket is
// made 0600 in a folder only this user may use, and only a peer of the same user
// is served, one at a time. On Windows, where the program runs with administrator
// rights, no variable turns it on: only the test settings file in the program's folder
// (platform/config.h, "driverChannel") names a named pipe ("\\.\pipe\<name>"), open
// to this user alone, at high integrity (a process of the user without administrator
// rights is refused), and to no other machine.
//
//   windows                      host windows: layout key, whether it is the pop-up
//                                menu on screen, title, shown (on the screen),
//                                screen rect, X id
//   find <layout> <name>         exists, shown (with its window on the screen),
//                                enabled, checked, text (a password edit's as
//                                stars), screen rect; of the shown control when
//                                several share the name
//   shot <layout> <png path>     the host window's screenshot written to the path
//   click|rclick <layout> <name> a click at the control's centre (SUiDriver)
//   type <layout> <name> <text>  focus, then the text (the rest of the line, UTF-8)
//   key <layout> <keys>          "enter", "esc", "ctrl+n" ... to the host
//   tray <left|right> [id]       a press on a tray icon (without id: the icon of the
//                                newest window)
//
// find and click also take "<list>#<row>" (a row of a list view or of a combo's
// drop-down list) and "<list>#<row>/<name>" (a named window in that row); find
// tells a list's or combo's "rows" and "selected" row, and a row's text is the
// texts of its cells, tab-separated. A name shared by several windows means the
// first shown one; "=<text>" means the first shown window with that text.
//
// <layout> is a host's layout key, with or without "LAYOUT:"; when several hosts
// share it the shown one created last is taken. The pop-up menu on screen (a host
// without a layout) is addressed as "menu"; its items are windows with their texts. Every command
// runs on the UI thread between messages. An input command that opens a modal loop (a dialog, a
// menu) is answered once that loop serves calls again, with "done": false.
//
// Replies: {"ok":true,...} or {"ok":false,"error":"..."}.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/sapplication.h"

namespace SOUI {

class SSdlBackend;
class SHostWnd;
class SWindow;

namespace detail {
class DriverChannelSocket;
}

class SUiDriverChannel {
public:
    static constexpr char kEnvVariable[] = "SUI_DRIVER_CHANNEL";
    static constexpr char kMenuLayout[] = "menu";

    // The channel when SUI_DRIVER_CHANNEL is set (on Windows: the settings file names a
    // pipe) and its socket could be made; null otherwise (a normal start). sdl may be null
    // (no screenshots, no X ids).
    static std::unique_ptr<SUiDriverChannel> StartFromSettings(SApplication& app, SSdlBackend* sdl);

    // Listens on path (see IsListening).
    SUiDriverChannel(SApplication& app, SSdlBackend* sdl, const std::string& path);
    ~SUiDriverChannel();
    SUiDriverChannel(const SUiDriverChannel&) = delete;
    SUiDriverChannel& operator=(const SUiDriverChannel&) = delete;

    bool IsListening() const;
    const std::string& GetError() const { return m_error; }

    // One command's reply, on the UI thread (input commands run to their end).
    std::string Execute(const std::string& line);

private:
    // The socket's thread: runs the command on the UI thread and answers.
    std::string Serve(const std::string& line);
    std::string RunInput(const std::string& line);
    SHostWnd* FindHost(const std::string& layout) const;
    std::string Windows() const;
    std::string Find(SHostWnd& host, SWindow* wnd) const;
    std::string Tray(bool right, const std::string& id);

    struct Action;

    SApplication& m_app;
    SSdlBackend* m_sdl;
    std::string m_error;
    std::atomic<bool> m_stopping{false};
    std::mutex m_actionsLock;
    std::vector<std::shared_ptr<Action>> m_actions;
    std::unique_ptr<detail::DriverChannelSocket> m_socket;
};

}  // namespace SOUI
