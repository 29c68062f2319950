// The PPTP tunnel (mode 2).
#pragma once

#include "tunnel/pppp.h"

class CPp2p : public CPppp {
public:
    CPp2p(SOUI::SStringW entryName, SOUI::SStringW phonebook, SOUI::SStringW server,
          SOUI::SStringW user, SOUI::SStringW password);

    // Writes the address, dials with the account only, then checks the PPTP adapter.
    int Connect() override;
};
