// What the controller asks of the main window beyond its view. The main window's object
// implements it next to IView; the controller finds it through the registered main view.
#pragma once

class IMainWindowOps {
public:
    virtual ~IMainWindowOps() = default;

    // The main window's exit: asks while connected, then stops everything and closes.
    virtual void ExitApp() = 0;
    // The exit for the hand-over to the update mover: no question; the push channel closed,
    // the tunnel stopped, the user logged out, the routes deleted, the window destroyed.
    virtual void ExitForUpdate() = 0;
};
