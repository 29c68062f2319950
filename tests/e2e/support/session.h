// The whole client as a person meets it: the real `brimla` program run as a separate process
// on an X server of the test's own (Xvfb), against the devserver (in this process, on
// 127.0.0.1) and the platform simulation (a state folder of its own), driven from outside.
//
// A session lays out a temporary program folder (brimla, update.exe, brimla.dat and a
// service.ini pointing at the devserver) and a platform configuration naming the state
// folder. StartClient runs `brimla` there with the UI driver's channel on, and the session
// reads what it shows through that channel (windows, controls, screenshots). Clicks and typing
// are real X input (xdotool) at the centre of the control the channel reports; the channel's
// own input (ChannelClick, ChannelType, Key, Tray) serves what X input cannot reach.
//
// Every wait is for a condition, in real time (a busy 2-core machine running ASan is the
// yardstick). With E2E_SCREENSHOTS naming a folder, every Shot is also saved there as
// "NN-<name>.png", and with E2E_WHOLE_SCREEN=1 the whole screen beside it as
// "NN-<name>-screen.png". E2E_SCREEN ("WxH") sets the screen of every session that does not
// choose its own, so any road can be walked on a small screen. With E2E_WINE_PROGRAM set, the
// session runs the Windows program under Wine instead (see wine_program.h).
//
//   e2e::Session s;
//   ASSERT_TRUE(s.StartClient());
//   ASSERT_TRUE(s.WaitWindow("XML_LOGIN"));
//   ASSERT_TRUE(s.Type("XML_LOGIN", "cbx_account", "demo"));
//   s.Shot("XML_LOGIN", "login");
//   ...
//   s.ExpectNothingLeft({"demo1234"});
#pragma once

#include <json/json.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devserver/data_set.h"
#include "e2e/support/channel_client.h"
#include "e2e/support/child_process.h"
#include "e2e/support/process_scan.h"
#include "e2e/support/wine_program.h"
#include "e2e/support/xvfb.h"
#include "support/devserver_fixture.h"
#include "support/temp_dir.h"

namespace e2e {

// Real-time bounds: a window appearing after a start or a click; a process starting or
// ending (a sanitizer build on a busy machine); the service's answers.
inline constexpr int kWindowMs = 30000;
inline constexpr int kProcessMs = 60000;
inline constexpr int kCommandMs = 30000;
// How long the visible effect of a click may take before the user clicks again.
inline constexpr int kEffectMs = 5000;

// The pop-up menu on screen, as the channel's commands name it.
inline constexpr char kMenuWindow[] = "menu";

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int CenterX() const { return (left + right) / 2; }
    int CenterY() const { return (top + bottom) / 2; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct WindowInfo {
    std::string layout;  // "LAYOUT:XML_LOGIN" ("" for the pop-up menu)
    bool menu = false;   // the pop-up menu on screen
    std::string title;
    bool shown = false;
    Rect rect;
    unsigned long xid = 0;
};

struct Control {
    bool exists = false;
    bool shown = false;
    bool enabled = false;
    bool checked = false;
    std::string text;  // UTF-8; a password edit's text as stars
    Rect rect;         // screen
};

struct SessionOptions {
    devserver::DataSet data = testsupport::DemoDataSet();
    // The platform's time scale for the client (simulated time only: its sleeps, timers and
    // polls; network time-outs keep their real-time floor).
    double timeScale = 1.0;
    // The X server's screen ("WxH"), its whole area the work area (there is no desktop);
    // empty: E2E_SCREEN, else 1600x1000.
    std::string screen;
};

class Session {
public:
    explicit Session(SessionOptions options = SessionOptions());
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Whether the X server and the devserver run (checked by StartClient).
    bool Ready() const;

    // --- the service double ---
    testsupport::DevServer& Dev() { return *m_dev; }
    devserver::Server& Server() { return m_dev->server(); }
    // Writes the devserver's service.ini (with edits) into the program folder again; the
    // client reads it at its next start. Its update hosts are the devserver's API site (no
    // update list there) unless the edit names others.
    void WriteServiceIni(const std::function<void(ServiceSettings&)>& edit);

    // --- the program folder ---
    const std::string& ProgramDir() const { return m_programDir; }
    // The program's own file there ("brimla", or "brimla.exe" under Wine).
    std::string ProgramPath() const { return ProgramFile(ProgramName()); }
    std::string ProgramFile(const std::string& name) const;
    bool ProgramFileExists(const std::string& name) const;
    std::string ReadProgramFile(const std::string& name) const;
    void WriteProgramFile(const std::string& name, const std::string& bytes) const;
    // A value of a plain INI file of the program folder (config.dat, user.ini's plain part);
    // nothing when the file, section or key is missing.
    std::optional<std::string> IniValue(const std::string& file, const std::string& section,
                                        const std::string& key) const;
    // The text of every log file the client wrote.
    std::string ReadLogs() const;

    // --- the client ---
    // Starts `brimla` (with the given arguments) and connects the channel; false when it
    // did not start or its channel did not come up in time.
    bool StartClient(const std::vector<std::string>& args = {});
    ChildProcess& Client() { return *m_client; }
    // Waits for the client to end; its exit code.
    std::optional<int> WaitClientExit(int realMs = kProcessMs);
    // Another `brimla` in the same folder (a second instance), not driven.
    std::unique_ptr<ChildProcess> StartSecondClient(const std::vector<std::string>& args = {});
    // The environment a program of the session gets (display, platform, runtime folders).
    std::map<std::string, std::string> ClientEnvironment() const;

    // --- what the client shows ---
    // A raw channel command; {"ok":false,...} on failure.
    Json::Value Command(const std::string& line, int realMs = kCommandMs);
    std::vector<WindowInfo> Windows();
    // The shown host window with the layout ("XML_LOGIN" or "LAYOUT:XML_LOGIN").
    std::optional<WindowInfo> ShownWindow(const std::string& layout);
    bool WaitWindow(const std::string& layout, int realMs = kWindowMs);
    // Until no window with the layout is shown (or none exists).
    bool WaitWindowHidden(const std::string& layout, int realMs = kWindowMs);
    Control Find(const std::string& layout, const std::string& name);
    bool WaitControl(const std::string& layout, const std::string& name,
                     const std::function<bool(const Control&)>& pred, int realMs = kWindowMs);
    bool WaitShown(const std::string& layout, const std::string& name, int realMs = kWindowMs);
    bool WaitText(const std::string& layout, const std::string& name, const std::string& text,
                  int realMs = kWindowMs);
    // Polls pred (real time) until it holds.
    static bool WaitUntil(const std::function<bool()>& pred, int realMs = kWindowMs);

    // --- input ---
    // A real click (X input) at the centre of the shown control; false when it is not shown.
    bool Click(const std::string& layout, const std::string& name);
    bool ClickAt(int x, int y, int button = 1);
    // A real click, repeated (as a user would) while its visible effect does not follow
    // within kEffectMs: X input to a window that is not the active one is now and then
    // lost. Only for clicks whose effect shows and that a second click cannot undo.
    bool ClickUntil(const std::string& layout, const std::string& name,
                    const std::function<bool()>& effect, int attempts = 3);
    // A real click into the control, then the text typed on the keyboard; waits until the
    // control holds that many characters.
    bool Type(const std::string& layout, const std::string& name, const std::string& text);
    // Keys pressed on the X keyboard ("Return", "ctrl+a", "BackSpace").
    bool PressKeys(const std::string& keys);
    // A real click on the item of the pop-up menu on screen (the window "menu"), until the
    // menu is gone.
    bool ClickMenuItem(const std::string& text);
    // A real click on a combo's drop-down button (its right end), then on row `row` of the
    // list that drops down, until the combo selected that row.
    bool PickFromDropDown(const std::string& layout, const std::string& combo, int row);
    // A real click on row `row` of a list view, until it is the selected row.
    bool ClickRow(const std::string& layout, const std::string& list, int row);
    // Through the channel (the kit's driver): for what X input cannot reach.
    bool ChannelClick(const std::string& layout, const std::string& name);
    bool ChannelType(const std::string& layout, const std::string& name, const std::string& text);
    bool Key(const std::string& layout, const std::string& keys);
    bool Tray(bool right, const std::string& id = "");

    // --- screenshots ---
    // The window's screenshot; its path ("" on failure). With E2E_SCREENSHOTS set, a copy
    // goes there as "NN-<name>.png".
    std::string Shot(const std::string& layout, const std::string& name);
    const std::vector<std::string>& SavedShots() const { return m_savedShots; }
    // The whole screen as the X server shows it (saved as Shot saves); its path ("" on failure).
    std::string ScreenShot(const std::string& name);
    // The screen's size.
    Rect Screen() const { return m_screen; }

    // --- the platform simulation ---
    // platform-simctl on the session's state folder; its output (nothing when it failed).
    std::optional<std::string> SimCtl(const std::vector<std::string>& args);
    const std::string& SimDir() const { return m_simDir; }
    // The tunnels the simulation holds open: its connection list without the records of
    // dropped ones (a drop leaves its record, as the system does); nothing when it failed.
    std::optional<std::vector<std::string>> LiveTunnels();

    // At the end of a road: the client ended, nothing it started is left, no live tunnel,
    // the routing table as before the first start, and none of the secrets in any log or
    // plain file of the program folder.
    void ExpectNothingLeft(const std::vector<std::string>& secrets);

    // Where programs' output and scratch files go.
    std::string ScratchFile(const std::string& name) const;

private:
    ChildProcess::Options ClientOptions(const std::vector<std::string>& args);
    bool ConnectChannel();
    // Under Wine: a new relay to the client's named pipe, waiting up to waitMs for the pipe.
    bool ConnectRelay(int waitMs);
    // The environment entry every client of the session and all it starts carry.
    std::string ProcessMark() const;
    // What the clients started and is still running: the first client's process group, and
    // the processes with the session's mark, without Wine's own.
    std::vector<ScannedProcess> LeftProcesses() const;
    // Ends what LeftProcesses finds (TERM, then KILL) and waits until it is gone.
    void EndLeftProcesses();
    // Prints the windows, the client's output and the end of its log (a failed road).
    void ReportFailure();
    void StartWmState();
    std::optional<std::string> RunTool(const std::vector<std::string>& argv,
                                       const std::string& outputName);

    testsupport::TempDir m_dir;
    std::optional<WineProgram> m_wine;
    std::unique_ptr<ChildProcess> m_relay;
    std::string m_programDir;
    std::string m_simDir;
    std::string m_channelDir;
    std::string m_channelPath;
    std::unique_ptr<Xvfb> m_xvfb;
    // Under Wine: sets WM_STATE on the road's X server as a window manager would.
    std::unique_ptr<ChildProcess> m_wmState;
    std::unique_ptr<testsupport::DevServer> m_dev;
    std::unique_ptr<ChildProcess> m_client;
    ChannelClient m_channel;
    std::optional<std::string> m_baseRoutes;
    std::string m_screenshotDir;
    bool m_wholeScreen = false;
    Rect m_screen;
    std::vector<std::string> m_savedShots;
    int m_shotCount = 0;
    int m_toolRuns = 0;
    int m_clientRuns = 0;
};

}  // namespace e2e
