// The SMS codes the service sent to the member centre: the last one of each page, kept with the
// number it was sent to. A typed code counts only on the page that asked for it and only for
// that number. The codes are never logged.
//
//   codes.Keep(MEMBER_PAGE_PHONE, number, code);
//   if (codes.Matches(MEMBER_PAGE_PHONE, typedNumber, typedCode)) ...
#pragma once

#include <map>

#include "kit/sstring.h"

class CSmsCodes {
public:
    void Keep(int page, const SOUI::SStringW& phone, const SOUI::SStringW& code) {
        m_codes[page] = Entry{phone, code};
    }
    // The page's code ("" when none).
    SOUI::SStringW Code(int page) const {
        const auto it = m_codes.find(page);
        return it == m_codes.end() ? SOUI::SStringW() : it->second.code;
    }
    bool Matches(int page, const SOUI::SStringW& phone, const SOUI::SStringW& code) const {
        const auto it = m_codes.find(page);
        return it != m_codes.end() && !code.IsEmpty() && it->second.code == code &&
               it->second.phone == phone;
    }

private:
    struct Entry {
        SOUI::SStringW phone;
        SOUI::SStringW code;
    };
    std::map<int, Entry> m_codes;
};
