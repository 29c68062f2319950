/*
 * Drives a running client through its driver channel: each query and each click is one text
 * command whose JSON reply is read, and each wait polls a predicate every 50 ms until it holds or
 * time runs out. Click first waits for its control to be shown, ClickUntil repeats a click until
 * its effect appears, and ClickMenuItem builds on both for pop-up menus.
 */
#include "client_driver.h"

#include <thread>

namespace bench {

namespace {

using std::chrono::milliseconds;

// Each command's reply is waited for up to 30 seconds.
constexpr int kCommandMs = 30000;
// How long a click's visible effect may take before it is clicked again.
constexpr milliseconds kEffect{5000};

}  // namespace

bool ClientDriver::Connect(const std::string& path, milliseconds timeout) {
    // The connect is retried on every poll, so a socket that the client creates late still
    // connects within the timeout.
    return WaitUntil([&] { return m_channel.Connect(path); }, timeout);
}

Json::Value ClientDriver::Command(const std::string& line) {
    return m_channel.Command(line, kCommandMs);
}

bool ClientDriver::Shown(const std::string& layout) {
    const Json::Value reply = Command("windows");
    // For the layout "menu", any shown window flagged as a menu also counts, whatever its layout.
    for (const Json::Value& w : reply["windows"])
        if (w["shown"].asBool() &&
            (w["layout"].asString() == layout || w["layout"].asString() == "LAYOUT:" + layout ||
             (layout == "menu" && w["menu"].asBool())))
            return true;
    return false;
}

Json::Value ClientDriver::Find(const std::string& layout, const std::string& name) {
    return Command("find " + layout + " " + name);
}

bool ClientDriver::ControlShown(const std::string& layout, const std::string& name) {
    return Find(layout, name)["shown"].asBool();
}

bool ClientDriver::Click(const std::string& layout, const std::string& name) {
    // An input that opens a menu or a dialog is answered once its loop runs ("done": false).
    return WaitUntil([&] { return ControlShown(layout, name); }) &&
           Command("click " + layout + " " + name)["ok"].asBool();
}

bool ClientDriver::ClickUntil(const std::string& layout, const std::string& name,
                              const std::function<bool()>& effect) {
    // In the worst case there are three clicks, each preceded by up to 30 s waiting for the
    // control and followed by 5 s waiting for the effect.
    for (int i = 0; i < 3; ++i) {
        if (!Click(layout, name))
            return false;
        if (WaitUntil(effect, kEffect))
            return true;
    }
    return false;
}

bool ClientDriver::ClickMenuItem(const std::string& text) {
    // The item is addressed by its text with "=" in front, and the click counts only once the menu
    // has gone.
    return WaitUntil([&] { return Shown("menu"); }) &&
           ClickUntil("menu", "=" + text, [&] { return !Shown("menu"); });
}

bool ClientDriver::WaitUntil(const std::function<bool()>& pred, milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(milliseconds(50));
    }
    return true;
}

}  // namespace bench
