// One saved or typed account. Copies share nothing.
#pragma once

#include "kit/sstring.h"

struct AccountInfo {
    SOUI::SStringW name;
    SOUI::SStringW password;   // as typed
    int rememberPassword = 0;  // 1: the login dialog fills the password in
    int autoLogin = 0;         // 1: log in automatically at start
    // The password scrambled with the field key, as the log-in request sends it; filled only in
    // the controller's copy of the account being logged in.
    SOUI::SStringW encodedPassword;
};
