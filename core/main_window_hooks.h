// What a restart asks of the main window. The main window installs both when it opens; without
// them the push channel is closed directly and there is no window to destroy.
#pragma once

#include <functional>

struct MainWindowHooks {
    // Sends the off-line message and closes the push channel (bounded wait).
    std::function<void()> closePushChannel;
    // Destroys the main window.
    std::function<void()> destroyMainWindow;
};
