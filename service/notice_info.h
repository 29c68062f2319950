// One notice of the service: its text, validity period, link and title. A new record has
// empty texts and every number 0.
#pragma once

#include <cstdint>

#include "kit/sstring.h"

struct NoticeInfo {
    SOUI::SStringW content;
    int64_t starttime = 0;  // seconds since 1970
    int64_t endtime = 0;
    int type = 0;
    int id = 0;
    SOUI::SStringW url;
    int num = 0;
    SOUI::SStringW title;
};
