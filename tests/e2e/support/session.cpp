/*
 * Sets up and drives one end-to-end road: a temporary folder with a copy of the program, a
 * simulation state folder, a channel path, an Xvfb screen and an in-process devserver, all made in
 * the constructor before any client starts. StartClient runs the program, natively or under the
 * Wine loader with a relay process bridging its named pipe, and connects the channel. Command,
 * Windows and Find then read through that channel what the client shows, while real X input goes
 * through xdotool runs at the coordinates the channel reports. The destructor first reports a
 * failed test, then closes the channel, stops the client and ends whatever LeftProcesses still
 * finds, and tears down the devserver and the X server last.
 */
#include "e2e/support/session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "devserver/service_ini.h"
#include "e2e/support/process_scan.h"
#include "e2e/support/screen_grab.h"
#include "e2e/support/x_top_level.h"
#include "platform/config.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// Paths in the build tree named by BRIMLA_BINARY_DIR, e.g. "mover/update.exe" becomes "<build
// dir>/mover/update.exe".
std::string Built(const std::string& relative) {
    return std::string(BRIMLA_BINARY_DIR) + "/" + relative;
}

// A hard link where the file system allows it (the program is large), else a copy.
void PlaceFile(const std::string& from, const std::string& to) {
    // On any link error, such as another file system or a target already there, the file is copied
    // instead; overwrite_existing lets the copy replace an earlier file.
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec)
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// The channel sends rects as [left, top, right, bottom]; anything else, missing or of another
// length, leaves all four at 0.
Rect ToRect(const Json::Value& v) {
    Rect r;
    if (v.isArray() && v.size() == 4) {
        r.left = v[0].asInt();
        r.top = v[1].asInt();
        r.right = v[2].asInt();
        r.bottom = v[3].asInt();
    }
    return r;
}

// Adds "LAYOUT:" once: "XML_LOGIN" becomes "LAYOUT:XML_LOGIN", while an already prefixed name and
// "menu" stay as they are; rfind at position 0 is a starts-with test.
std::string WithLayoutPrefix(const std::string& layout) {
    if (layout == kMenuWindow || layout.rfind("LAYOUT:", 0) == 0)
        return layout;
    return "LAYOUT:" + layout;
}

// Drops trailing spaces and carriage returns (from CRLF files) but only leading spaces; tabs stay.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    return text.substr(start);
}

// Characters of a UTF-8 text.
size_t Utf8Length(const std::string& text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", two bytes,
    // counts as one.
    size_t n = 0;
    for (const char ch : text)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80)
            ++n;
    return n;
}

// A text as a JSON string.
std::string JsonString(const std::string& text) {
    // Only backslash and double quote are escaped; a pipe name such as \\.\pipe\x is written with
    // each backslash doubled.
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '\\' || ch == '"')
            out += '\\';
        out += ch;
    }
    return out + "\"";
}

// Names the processes of a road under Wine (the client, the mover, the client it starts):
// the program itself takes no setting from its environment.
constexpr char kWineRoadMark[] = "BRIMLA_E2E_ROAD";

// Wine's own programs a client under Wine starts on first use (its desktop, services, RPC);
// they serve every Windows program of the prefix and stay.
bool IsWineSystemProcess(std::string command) {
    // Lowercased first so "C:\Windows\" and "c:\windows\" match alike; the parameter is taken by
    // value for this.
    for (char& ch : command)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return command.find("c:\\windows\\") != std::string::npos ||
           command.find("wineserver") != std::string::npos;
}

}  // namespace

// m_wine is set in the initializer because the channel path and every file placement below depend
// on it.
Session::Session(SessionOptions options) : m_wine(WineProgramFromEnvironment()) {
    m_programDir = m_dir.file("app");
    m_simDir = m_dir.file("sim");
    m_channelDir = m_dir.file("channel");
    // Under Wine, a named pipe whose name ends with the temp folder's own name, so sessions side
    // by side differ; natively, a socket in the channel folder.
    m_channelPath = m_wine ? "\\\\.\\pipe\\brimla-e2e-" + m_dir.path().filename().string()
                           : m_channelDir + "/driver.sock";
    fs::create_directories(m_programDir);
    fs::create_directories(m_simDir);
    fs::create_directories(m_dir.file("run"));
    fs::create_directories(m_dir.file("config"));
    fs::create_directories(m_dir.file("shots"));
    fs::create_directories(m_channelDir);
    // Owner-only folders: the socket's folder, and the XDG runtime folder, which the XDG base
    // directory spec requires to be 0700.
    chmod(m_channelDir.c_str(), 0700);
    chmod(m_dir.file("run").c_str(), 0700);

    // Under Wine, the program files come from the Windows build's folder and the DLL doubles from
    // its doubles folder.
    if (m_wine) {
        for (const char* file : {"brimla.exe", "update.exe", "brimla.dat"})
            PlaceFile(m_wine->programDir + "/" + file, ProgramFile(file));
        for (const char* file : {"rasapi32.dll", "iphlpapi.dll"})
            PlaceFile(m_wine->doublesDir + "/" + file, ProgramFile(file));
        // The Windows program reads its test settings only from its own folder, never from
        // its environment: the simulation's folder as the client and the doubles under Wine
        // name it, and the driver channel's pipe.
        std::ofstream(ProgramFile(plat::kTestSettingsFileName))
            << "{\"simDir\": " << JsonString("Z:" + m_simDir)
            << ", \"timeScale\": " << options.timeScale
            << ", \"driverChannel\": " << JsonString(m_channelPath) << "}\n";
    } else {
        PlaceFile(Built("ui/shell/brimla"), ProgramFile("brimla"));
        PlaceFile(Built("mover/update.exe"), ProgramFile("update.exe"));
        PlaceFile(Built("res/ipdb/brimla.dat"), ProgramFile("brimla.dat"));
    }
    // Written in both modes; the native client finds it through BRIMLA_PLATFORM, and ProcessMark
    // uses that same entry to spot its processes. simDir goes in unescaped here.
    std::ofstream(m_dir.file("platform.json"))
        << "{\"simDir\": \"" << m_simDir << "\", \"timeScale\": " << options.timeScale << "}\n";

    // Screenshot copies are kept only when E2E_SCREENSHOTS is non-empty, and E2E_WHOLE_SCREEN is
    // read only then, counting only as exactly "1".
    if (const char* shots = std::getenv("E2E_SCREENSHOTS"); shots && *shots) {
        m_screenshotDir = shots;
        fs::create_directories(m_screenshotDir);
        const char* whole = std::getenv("E2E_WHOLE_SCREEN");
        m_wholeScreen = whole && std::string(whole) == "1";
    }
    // An explicit options.screen wins over E2E_SCREEN, which wins over 1600x1000.
    if (options.screen.empty()) {
        const char* screen = std::getenv("E2E_SCREEN");
        options.screen = screen && *screen ? screen : "1600x1000";
    }

    m_xvfb = std::make_unique<Xvfb>(m_dir.file("xvfb.log"), options.screen);
    // Only under Wine, and only on a running X server.
    if (m_wine && m_xvfb->IsRunning())
        StartWmState();
    // "1600x1000" gives right 1600 and bottom 1000; left and top stay 0, so Screen() is the whole
    // area.
    const size_t x = options.screen.find('x');
    m_screen.right = std::stoi(options.screen.substr(0, x));
    m_screen.bottom = std::stoi(options.screen.substr(x + 1));
    // The devserver comes after the X server, and the ini write must follow it, since
    // WriteServiceIni starts from m_dev's settings.
    m_dev = std::make_unique<testsupport::DevServer>(std::move(options.data));
    // An edit that changes nothing: the first service.ini, with only the update hosts pointed at
    // the devserver.
    WriteServiceIni([](ServiceSettings&) {});
}

Session::~Session() {
    // Reported while the client and channel are still up, because the report asks the client for
    // its windows and shots.
    if (::testing::Test::HasFailure())
        ReportFailure();
    // Teardown order: the channel and relay go before the client stops, leftover processes are
    // ended after it, and the X server goes last since the others show on it.
    m_channel.Close();
    m_relay.reset();
    if (m_client && m_client->Running())
        m_client->Stop();
    // Nothing of this road may outlive it: a client left in a Wine prefix holds the
    // single-instance name, and the next road's client would take itself for a second start.
    EndLeftProcesses();
    m_dev.reset();
    m_wmState.reset();
    m_xvfb.reset();
}

void Session::StartWmState() {
    // Wine waits up to 2 s for a window manager at every hide of a window on a server without
    // one; the roads' windows stay where the program puts them, with no frame.
    const std::string tool = Built("tests/shot_tool");
    // Without the tool the session goes on without a WM_STATE setter, and Wine's hides then take
    // the waits described above.
    if (!fs::exists(tool))
        return;
    ChildProcess::Options options;
    options.argv = {tool, "wm-state", m_xvfb->display()};
    options.outputFile = m_dir.file("wm-state.out");
    // Kept for the session's life and reset in the destructor before the X server.
    m_wmState = std::make_unique<ChildProcess>();
    m_wmState->Start(options);
}

void Session::ReportFailure() {
    // What the user saw, and what the client wrote, for the failed road's log.
    std::ostringstream report;
    report << "--- windows of the client:\n";
    if (m_client && m_client->Running()) {
        for (const WindowInfo& w : Windows()) {
            report << "  " << w.layout << (w.shown ? " shown " : " hidden ") << w.rect.left << ","
                   << w.rect.top << "," << w.rect.right << "," << w.rect.bottom;
            // With copies kept, each shown window also gets a shot: "LAYOUT:XML_LOGIN" becomes
            // "failed-XML_LOGIN", and a layout without ':' keeps its whole name since npos + 1 is
            // 0.
            if (w.shown && !m_screenshotDir.empty())
                report << " "
                       << Shot(w.layout, "failed-" + w.layout.substr(w.layout.find(':') + 1));
            report << "\n";
        }
    }
    // One output file per ClientOptions call, numbered 1 to m_clientRuns, second clients included.
    for (int run = 1; run <= m_clientRuns; ++run) {
        const std::string out =
            testsupport::FileContents(m_dir.file("brimla-" + std::to_string(run) + ".out"));
        // A sanitizer's report starts with what matters.
        report << "--- output of brimla run " << run << ":\n" << out.substr(0, 8000) << "\n";
    }
    const std::string logs = ReadLogs();
    // Errors early in a long run fall out of the log's end.
    report << "--- errors in the client's log:\n";
    std::istringstream lines(logs);
    int errors = 0;
    // At most 40 lines containing " ERROR " from anywhere in the logs, then the last 4000 bytes
    // below.
    for (std::string line; std::getline(lines, line) && errors < 40;) {
        if (line.find(" ERROR ") == std::string::npos)
            continue;
        report << line << "\n";
        ++errors;
    }
    report << "--- end of the client's log:\n"
           << logs.substr(logs.size() > 4000 ? logs.size() - 4000 : 0) << "\n";
    std::fputs(report.str().c_str(), stderr);
}

std::string Session::ProcessMark() const {
    // The mark matches the client's environment: BRIMLA_E2E_ROAD=<session folder> under Wine (set
    // by ClientOptions), BRIMLA_PLATFORM=<its platform.json> natively (set by ClientEnvironment).
    return m_wine ? std::string(kWineRoadMark) + "=" + m_dir.str()
                  : "BRIMLA_PLATFORM=" + m_dir.file("platform.json");
}

std::vector<ScannedProcess> Session::LeftProcesses() const {
    std::vector<ScannedProcess> left;
    // Passes the current client's pid, or 0 when there is none, and an empty mark until a client
    // has run; the test process itself and, under Wine, Wine's shared programs are dropped from
    // the result.
    for (ScannedProcess& process :
         ScanProcesses(m_client ? m_client->pid() : 0, m_clientRuns > 0 ? ProcessMark() : ""))
        if (process.pid != getpid() && (!m_wine || !IsWineSystemProcess(process.command)))
            left.push_back(std::move(process));
    return left;
}

void Session::EndLeftProcesses() {
    std::vector<ScannedProcess> left = LeftProcesses();
    if (left.empty())
        return;
    // SIGTERM to each first, with 2 s of real time to end; then SIGKILL only to what a new scan
    // still finds, and up to kProcessMs for those to go.
    for (const ScannedProcess& process : left)
        kill(process.pid, SIGTERM);
    if (WaitUntil([&] { return LeftProcesses().empty(); }, 2000))
        return;
    for (const ScannedProcess& process : LeftProcesses())
        kill(process.pid, SIGKILL);
    WaitUntil([&] { return LeftProcesses().empty(); }, kProcessMs);
}

bool Session::Ready() const {
    return m_xvfb && m_xvfb->IsRunning() && m_dev;
}

void Session::WriteServiceIni(const std::function<void(ServiceSettings&)>& edit) {
    // The update hosts are set before the edit runs, so an edit may still name others.
    ServiceSettings settings = m_dev->settings();
    // Nothing the client does by itself leaves the loopback: its update check at start asks
    // the devserver's API site, which speaks no TLS, and fails there at once.
    settings.updateHost = m_dev->ApiHostW();
    settings.updateFallbackHost = m_dev->ApiHostW();
    edit(settings);
    if (m_wine && !settings.updateCaFile.empty()) {
        // Wine's certificate checks match the host only against the certificate's DNS names,
        // not its addresses: the update hosts are named by the loopback's name there.
        for (std::wstring* host : {&settings.updateHost, &settings.updateFallbackHost})
            if (host->rfind(L"127.0.0.1:", 0) == 0)
                host->replace(0, 9, L"localhost");
    }
    devserver::WriteServiceIni(ProgramFile("service.ini"), settings);
}

std::string Session::ProgramFile(const std::string& name) const {
    return m_programDir + "/" + name;
}

bool Session::ProgramFileExists(const std::string& name) const {
    return fs::exists(ProgramFile(name));
}

std::string Session::ReadProgramFile(const std::string& name) const {
    return testsupport::FileContents(ProgramFile(name));
}

void Session::WriteProgramFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(ProgramFile(name), std::ios::binary) << bytes;
}

std::optional<std::string> Session::IniValue(const std::string& file, const std::string& section,
                                             const std::string& key) const {
    // Lines before the first section header never match, each header switches inSection on or off,
    // and the first matching key wins: " host = a " under [net] gives "a". A missing file gives
    // nothing.
    std::ifstream in(ProgramFile(file));
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        line = Trimmed(line);
        if (!line.empty() && line.front() == '[') {
            inSection = line == "[" + section + "]";
            continue;
        }
        const size_t eq = line.find('=');
        if (inSection && eq != std::string::npos && Trimmed(line.substr(0, eq)) == key)
            return Trimmed(line.substr(eq + 1));
    }
    return std::nullopt;
}

std::string Session::ReadLogs() const {
    std::string all;
    const std::string logDir = ProgramFile("log");
    // No log folder gives an empty text; files are joined in directory-iteration order with
    // nothing between them.
    if (!fs::exists(logDir))
        return all;
    for (const auto& entry : fs::recursive_directory_iterator(logDir))
        if (entry.is_regular_file())
            all += testsupport::FileContents(entry.path().string());
    return all;
}

std::string Session::ScratchFile(const std::string& name) const {
    return m_dir.file(name);
}

// DISPLAY is empty when there is no X server; HOME and the XDG folders all lie inside the session
// folder.
std::map<std::string, std::string> Session::ClientEnvironment() const {
    return {
        {"DISPLAY", m_xvfb ? m_xvfb->display() : std::string()},
        {"SDL_VIDEODRIVER", "x11"},
        {"BRIMLA_PLATFORM", m_dir.file("platform.json")},
        {"XDG_RUNTIME_DIR", m_dir.file("run")},
        {"XDG_CONFIG_HOME", m_dir.file("config")},
        {"XDG_DATA_HOME", m_dir.file("data")},
        {"HOME", m_dir.str()},
        // The data-protection key in the session's own folder, never the desktop's keyring.
        {"DBUS_SESSION_BUS_ADDRESS", ""},
        // A browser the client opens stays a record in the output (never a real one).
        {"BROWSER", "/bin/echo"},
    };
}

ChildProcess::Options Session::ClientOptions(const std::vector<std::string>& args) {
    ChildProcess::Options options;
    // Natively argv[0] is the program's full path; under Wine it becomes the loader followed by
    // the program's bare name, found through workDir.
    options.argv = {ProgramPath()};
    options.env = ClientEnvironment();
    if (m_wine) {
        options.argv = {kWineLoader, ProgramName()};
        // The Windows build's own video driver, not the Linux one's name.
        options.env.erase("SDL_VIDEODRIVER");
        options.env.erase("BRIMLA_PLATFORM");
        options.env[kWineRoadMark] = m_dir.str();
        options.env["WINEDLLOVERRIDES"] = kWineDllOverrides;
        // E2E_WINE_DEBUG: Wine's debug channels for the client ("+winhttp"), in its output.
        const char* debug = std::getenv("E2E_WINE_DEBUG");
        // Wine's debug output stays off unless E2E_WINE_DEBUG names channels.
        options.env["WINEDEBUG"] = debug && *debug ? debug : "-all";
    }
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.workDir = m_programDir;
    // Each call takes the next run number, so the first client writes brimla-1.out, the next one
    // started brimla-2.out, and ReportFailure reads them all.
    options.outputFile = m_dir.file("brimla-" + std::to_string(++m_clientRuns) + ".out");
    return options;
}

bool Session::StartClient(const std::vector<std::string>& args) {
    if (!Ready())
        return false;
    // The routing table is captured once, before the first start, as the baseline
    // ExpectNothingLeft compares with; a failed capture is retried at the next start.
    if (!m_baseRoutes)
        m_baseRoutes = SimCtl({"route", "list"});
    // Closed before the running check, so a refused second start still drops the old connection.
    m_channel.Close();
    if (m_client && m_client->Running())
        return false;
    ChildProcess::Options options = ClientOptions(args);
    // Natively the channel is the client's socket, named in its environment; the old socket file
    // is removed so ConnectChannel waits for the new one.
    if (!m_wine) {
        options.env["SUI_DRIVER_CHANNEL"] = m_channelPath;
        fs::remove(m_channelPath);
    }
    m_client = std::make_unique<ChildProcess>();
    if (!m_client->Start(options))
        return false;
    return ConnectChannel();
}

bool Session::ConnectRelay(int waitMs) {
    m_channel.Close();
    m_relay.reset();
    int toRelay[2];
    int fromRelay[2];
    // Both pipes close on exec, so only the ends handed to the relay as stdin and stdout reach it.
    if (pipe2(toRelay, O_CLOEXEC) != 0)
        return false;
    if (pipe2(fromRelay, O_CLOEXEC) != 0) {
        close(toRelay[0]);
        close(toRelay[1]);
        return false;
    }
    ChildProcess::Options options;
    options.argv = {kWineLoader, m_wine->relay, m_channelPath, std::to_string(waitMs)};
    options.env = ClientEnvironment();
    options.env["WINEDEBUG"] = "-all";
    options.outputFile = m_dir.file("relay.out");
    options.stdinFd = toRelay[0];
    options.stdoutFd = fromRelay[1];
    m_relay = std::make_unique<ChildProcess>();
    const bool started = m_relay->Start(options);
    // The relay's ends are closed here whether or not the start worked; this process keeps reading
    // fromRelay[0] and writing toRelay[1].
    close(toRelay[0]);
    close(fromRelay[1]);
    if (!started) {
        close(toRelay[1]);
        close(fromRelay[0]);
        return false;
    }
    m_channel.AdoptPipes(fromRelay[0], toRelay[1]);
    // The relay greets once the pipe is open; it ends at once when there was none in time.
    if (m_channel.ReadReply("the relay's greeting", waitMs + kProcessMs)["relay"] == "connected")
        return true;
    m_channel.Close();
    return false;
}

bool Session::ConnectChannel() {
    if (m_wine)
        return ConnectRelay(kProcessMs) || (m_client->Running() && ConnectRelay(kProcessMs));
    // Natively, polling stops early once the client has exited, and the connection state then
    // decides, so an exited client gives false.
    return WaitUntil(
               [&] {
                   if (!m_client->Running())
                       return true;
                   return fs::exists(m_channelPath) && m_channel.Connect(m_channelPath);
               },
               kProcessMs) &&
           m_channel.IsConnected();
}

std::optional<int> Session::WaitClientExit(int realMs) {
    if (!m_client)
        return std::nullopt;
    const std::optional<int> code = m_client->Wait(realMs);
    // An exit closes the channel so that a later Command connects afresh.
    if (code)
        m_channel.Close();
    return code;
}

std::unique_ptr<ChildProcess> Session::StartSecondClient(const std::vector<std::string>& args) {
    // It gets ClientOptions alone, without the SUI_DRIVER_CHANNEL entry StartClient adds natively;
    // the session keeps no handle, so the caller owns the process.
    const ChildProcess::Options options = ClientOptions(args);
    auto child = std::make_unique<ChildProcess>();
    if (!child->Start(options))
        return nullptr;
    return child;
}

Json::Value Session::Command(const std::string& line, int realMs) {
    // Also a client the program started itself (a restart, the update mover's) once it listens.
    if (!m_channel.IsConnected() && m_client) {
        if (m_wine)
            ConnectRelay(2000);
        else
            m_channel.Connect(m_channelPath);
    }
    return m_channel.Command(line, realMs);
}

std::vector<WindowInfo> Session::Windows() {
    std::vector<WindowInfo> out;
    const Json::Value reply = Command("windows");
    for (const Json::Value& w : reply["windows"]) {
        WindowInfo info;
        info.layout = w["layout"].asString();
        info.menu = w["menu"].asBool();
        info.title = w["title"].asString();
        info.shown = w["shown"].asBool();
        info.rect = ToRect(w["rect"]);
        info.xid = w["xid"].asUInt64();
        // Under Wine, a shown host window for which the channel gives no xid gets the top-level X
        // window found at its rect.
        if (m_wine && info.shown && !info.menu && info.xid == 0 && m_xvfb)
            info.xid = TopLevelWindowAt(m_xvfb->display(), info.rect.left, info.rect.top,
                                        info.rect.Width(), info.rect.Height());
        out.push_back(info);
    }
    return out;
}

std::optional<WindowInfo> Session::ShownWindow(const std::string& layout) {
    const std::string key = WithLayoutPrefix(layout);
    // The menu is matched by its flag and every other window by the prefixed layout; the first
    // shown match wins.
    for (const WindowInfo& w : Windows())
        if (w.shown && (layout == kMenuWindow ? w.menu : w.layout == key))
            return w;
    return std::nullopt;
}

bool Session::WaitWindow(const std::string& layout, int realMs) {
    return WaitUntil([&] { return ShownWindow(layout).has_value(); }, realMs);
}

bool Session::WaitWindowHidden(const std::string& layout, int realMs) {
    return WaitUntil([&] { return !ShownWindow(layout).has_value(); }, realMs);
}

Control Session::Find(const std::string& layout, const std::string& name) {
    Control c;
    const Json::Value reply = Command("find " + layout + " " + name);
    // A failed command or a missing control gives a Control with exists false and a zero rect.
    if (!reply["ok"].asBool() || !reply["exists"].asBool())
        return c;
    c.exists = true;
    c.shown = reply["shown"].asBool();
    c.enabled = reply["enabled"].asBool();
    c.checked = reply["checked"].asBool();
    c.text = reply["text"].asString();
    c.rect = ToRect(reply["rect"]);
    return c;
}

bool Session::WaitControl(const std::string& layout, const std::string& name,
                          const std::function<bool(const Control&)>& pred, int realMs) {
    return WaitUntil([&] { return pred(Find(layout, name)); }, realMs);
}

bool Session::WaitShown(const std::string& layout, const std::string& name, int realMs) {
    return WaitControl(
        layout, name, [](const Control& c) { return c.shown; }, realMs);
}

bool Session::WaitText(const std::string& layout, const std::string& name, const std::string& text,
                       int realMs) {
    return WaitControl(
        layout, name, [&](const Control& c) { return c.text == text; }, realMs);
}

bool Session::WaitUntil(const std::function<bool()>& pred, int realMs) {
    // pred runs before the deadline check, so it runs at least once and wins even with realMs 0;
    // between tries the loop sleeps 50 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (true) {
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::optional<std::string> Session::RunTool(const std::vector<std::string>& argv,
                                            const std::string& outputName) {
    const std::string output = m_dir.file(outputName);
    // Removed first so a stale output of an earlier run with the same name is never returned.
    fs::remove(output);
    ChildProcess tool;
    ChildProcess::Options options;
    options.argv = argv;
    options.env = ClientEnvironment();
    options.outputFile = output;
    if (!tool.Start(options))
        return std::nullopt;
    const std::optional<int> code = tool.Wait(kProcessMs);
    // A tool still running after kProcessMs, or one exiting nonzero, gives nothing.
    if (!code || *code != 0)
        return std::nullopt;
    return testsupport::FileContents(output);
}

bool Session::ClickAt(int x, int y, int button) {
    // No "--sync": it waits for a motion, and there is none when the pointer is there already.
    // The server takes the move and the click in the order they are sent.
    return RunTool({"/usr/bin/xdotool", "mousemove", std::to_string(x), std::to_string(y), "click",
                    std::to_string(button)},
                   "xdotool.out")
        .has_value();
}

bool Session::Click(const std::string& layout, const std::string& name) {
    Control c;
    // Keeps the control from the poll that found it shown and clicks its rect's centre:
    // (100,40)-(300,64) gives (200,52).
    if (!WaitControl(layout, name, [&](const Control& found) {
            c = found;
            return found.shown;
        }))
        return false;
    return ClickAt(c.rect.CenterX(), c.rect.CenterY());
}

bool Session::ClickUntil(const std::string& layout, const std::string& name,
                         const std::function<bool()>& effect, int attempts) {
    for (int i = 0; i < attempts; ++i) {
        if (!Click(layout, name))
            return false;
        // Each attempt waits kEffectMs for the effect; a click that fails ends the loop at once.
        if (WaitUntil(effect, kEffectMs))
            return true;
    }
    return false;
}

bool Session::Type(const std::string& layout, const std::string& name, const std::string& text) {
    if (!Click(layout, name))
        return false;
    // Counted after the click, so text already there counts: a field holding "ab" and typed "cd"
    // must reach 4 characters.
    const size_t before = Utf8Length(Find(layout, name).text);
    // "--" keeps a text starting with '-' from being read as an option.
    if (!RunTool({"/usr/bin/xdotool", "type", "--delay", "20", "--", text}, "xdotool.out"))
        return false;
    return WaitControl(layout, name, [&](const Control& c) {
        return Utf8Length(c.text) == before + Utf8Length(text);
    });
}

bool Session::PressKeys(const std::string& keys) {
    return RunTool({"/usr/bin/xdotool", "key", "--delay", "20", keys}, "xdotool.out").has_value();
}

bool Session::PickFromDropDown(const std::string& layout, const std::string& combo, int row) {
    const std::string rowName = combo + "#" + std::to_string(row);
    auto selected = [&] {
        return Command("find " + layout + " " + combo)["selected"].asInt() == row;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Control box = Find(layout, combo);
        if (!box.shown)
            return false;
        // The button is clicked only when the row is not already shown, half the box's height in
        // from its right end: a box from 100 to 300 and 24 high is clicked at x 288.
        if (!Find(layout, rowName).shown &&
            !ClickAt(box.rect.right - box.rect.Height() / 2, box.rect.CenterY()))
            return false;
        // Up to 3 rounds of opening, clicking the row and waiting until the channel's "selected"
        // equals row.
        if (WaitShown(layout, rowName, kEffectMs) && Click(layout, rowName) &&
            WaitUntil(selected, kEffectMs))
            return true;
    }
    return false;
}

bool Session::ClickRow(const std::string& layout, const std::string& list, int row) {
    return ClickUntil(layout, list + "#" + std::to_string(row), [&] {
        return Command("find " + layout + " " + list)["selected"].asInt() == row;
    });
}

bool Session::ClickMenuItem(const std::string& text) {
    // Menu items are named "=" plus their text; the effect waited for is the menu window gone.
    return WaitWindow(kMenuWindow) &&
           ClickUntil(kMenuWindow, "=" + text, [&] { return !ShownWindow(kMenuWindow); });
}

bool Session::ChannelClick(const std::string& layout, const std::string& name) {
    // The channel commands are space-joined lines; a text with spaces goes through as the line's
    // tail.
    return Command("click " + layout + " " + name)["ok"].asBool();
}

bool Session::ChannelType(const std::string& layout, const std::string& name,
                          const std::string& text) {
    return Command("type " + layout + " " + name + " " + text)["ok"].asBool();
}

bool Session::Key(const std::string& layout, const std::string& keys) {
    return Command("key " + layout + " " + keys)["ok"].asBool();
}

bool Session::Tray(bool right, const std::string& id) {
    // "tray right" or "tray left", with " <id>" appended only when id is non-empty.
    return Command(std::string("tray ") + (right ? "right" : "left") +
                   (id.empty() ? "" : " " + id))["ok"]
        .asBool();
}

std::string Session::Shot(const std::string& layout, const std::string& name) {
    char numbered[16];
    // The counter rises even when the shot fails, so numbers may skip: 3 gives "03-", 100 gives
    // "100-".
    std::snprintf(numbered, sizeof(numbered), "%02d-", ++m_shotCount);
    const std::string path = m_dir.file("shots/" + std::string(numbered) + name + ".png");
    // Under Wine the path is converted with WinePath, since the Windows program writes the file
    // itself.
    if (!Command("shot " + layout + " " + (m_wine ? WinePath(path) : path))["ok"].asBool())
        return std::string();
    if (!m_screenshotDir.empty()) {
        const std::string saved = m_screenshotDir + "/" + numbered + name + ".png";
        fs::copy_file(path, saved, fs::copy_options::overwrite_existing);
        m_savedShots.push_back(saved);
        // The whole screen is grabbed only when E2E_WHOLE_SCREEN was "1", saved beside the copy as
        // "NN-<name>-screen.png".
        if (m_wholeScreen && m_xvfb)
            GrabScreen(m_xvfb->display(), m_screenshotDir + "/" + numbered + name + "-screen.png");
    }
    return path;
}

std::string Session::ScreenShot(const std::string& name) {
    char numbered[16];
    std::snprintf(numbered, sizeof(numbered), "%02d-", ++m_shotCount);
    const std::string path = m_dir.file("shots/" + std::string(numbered) + name + ".png");
    // Grabbed by this process, so the path needs no Wine form; it shares the shot counter with
    // Shot.
    if (!m_xvfb || !GrabScreen(m_xvfb->display(), path))
        return std::string();
    if (!m_screenshotDir.empty()) {
        const std::string saved = m_screenshotDir + "/" + numbered + name + ".png";
        fs::copy_file(path, saved, fs::copy_options::overwrite_existing);
        m_savedShots.push_back(saved);
    }
    return path;
}

std::optional<std::string> Session::SimCtl(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {Built("tools/platform-simctl/platform-simctl"), "--dir",
                                     m_simDir};
    argv.insert(argv.end(), args.begin(), args.end());
    // Each run gets its own numbered output file, simctl-1.out, simctl-2.out and so on, so earlier
    // outputs stay.
    return RunTool(argv, "simctl-" + std::to_string(++m_toolRuns) + ".out");
}

std::optional<std::vector<std::string>> Session::LiveTunnels() {
    const std::optional<std::string> listed = SimCtl({"ras", "list"});
    if (!listed)
        return std::nullopt;
    std::vector<std::string> live;
    std::istringstream lines(*listed);
    std::string line;
    while (std::getline(lines, line)) {
        // A dropped connection's record is spotted by a tab-delimited "dropped" field; blank lines
        // are skipped.
        if (!Trimmed(line).empty() && line.find("\tdropped\t") == std::string::npos)
            live.push_back(line);
    }
    return live;
}

void Session::ExpectNothingLeft(const std::vector<std::string>& secrets) {
    // The process checks apply only once a client object exists.
    if (m_client) {
        EXPECT_FALSE(m_client->Running()) << "the client still runs";
        // Nothing it started (update.exe, a restarted client) is left.
        std::vector<ScannedProcess> left;
        // left keeps the last poll's scan, so the message names a process still found at the
        // deadline.
        EXPECT_TRUE(WaitUntil(
            [&] {
                left = LeftProcesses();
                return left.empty();
            },
            kProcessMs))
            << "a process of the client is left: " << left.front().pid << ": "
            << left.front().command;
    }
    const std::optional<std::vector<std::string>> tunnels = LiveTunnels();
    // ASSERT returns from this function when the list fails, skipping the checks below.
    ASSERT_TRUE(tunnels.has_value());
    EXPECT_TRUE(tunnels->empty()) << "a tunnel is left: " << tunnels->front();
    if (m_baseRoutes) {
        // The whole route-list text must equal the one captured before the first start.
        EXPECT_EQ(SimCtl({"route", "list"}), m_baseRoutes) << "routes are left";
    }
    // The program folder's files and the programs' output.
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.path())) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = entry.path().filename().string();
        if (name == "brimla" || name == "brimla.exe" || name == "update.exe" ||
            name == "brimla.dat" || entry.path().extension() == ".png" ||
            entry.path().extension() == ".dll")
            continue;
        const std::string bytes = testsupport::FileContents(entry.path().string());
        for (const std::string& secret : secrets) {
            EXPECT_EQ(bytes.find(secret), std::string::npos)
                << "\"" << secret << "\" in " << entry.path().string();
        }
    }
}

}  // namespace e2e
