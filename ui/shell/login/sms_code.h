// An SMS code the service sent for one page, tied to the phone number it was asked for. The
// code is compared, never shown or logged.
#pragma once

#include "kit/sstring.h"

class CSmsCode {
public:
    // Keeps the code sent for the number (a later reply of the same page replaces it).
    void Keep(const SOUI::SStringW& phone, const SOUI::SStringW& code) {
        m_strPhone = phone;
        m_strCode = code;
    }
    // Whether the typed code is the one sent for that number; never for an empty code or
    // before a code was sent.
    bool Matches(const SOUI::SStringW& phone, const SOUI::SStringW& typed) const {
        return !m_strCode.IsEmpty() && !typed.IsEmpty() && phone == m_strPhone &&
               typed == m_strCode;
    }
    const SOUI::SStringW& Phone() const { return m_strPhone; }

private:
    SOUI::SStringW m_strPhone;
    SOUI::SStringW m_strCode;
};
