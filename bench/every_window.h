// Every window of the logged-in client opened once and closed or hidden again, as a user walks
// them: the notice, the information window's pages and province drop-down, the main menu, the
// account menu, the member centre's pages with a payment's QR code, the tray menu, the off-line
// windows of a refused dial and of a log-in elsewhere, and a connection's exit prompt. Driven
// through the client's UI driver channel; the simulation refuses the dial and the push server
// tells of the other log-in.
#pragma once

#include <string>

namespace devserver {
class PushServer;
}

namespace bench {

class ClientDriver;
class ClientRun;

// "" when every step was done; else the step that failed.
std::string OpenEveryWindow(ClientRun& run, ClientDriver& driver, devserver::PushServer& push);

}  // namespace bench
