// The IKEv2 tunnel (mode 0).
#pragma once

#include "tunnel/pppp.h"

// A shared RAS tunnel that adds only its own constructor and Connect.
class CIkev2 : public CPppp {
public:
    CIkev2(SOUI::SStringW entryName, SOUI::SStringW phonebook, SOUI::SStringW server,
           SOUI::SStringW user, SOUI::SStringW password);

    int Connect() override;
};
