// The L2TP over IPsec tunnel (mode 1): dialled with the node's pre-shared key.
#pragma once

#include "tunnel/pppp.h"

class CL2tp : public CPppp {
public:
    CL2tp(SOUI::SStringW entryName, SOUI::SStringW phonebook, SOUI::SStringW server,
          SOUI::SStringW user, SOUI::SStringW password, SOUI::SStringW preSharedKey);

    int Connect() override;

private:
    SOUI::SStringW m_strPreSharedKey;
};
