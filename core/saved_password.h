// The form of a saved password ("PASS" of user.ini): sealed with the platform's data
// protection, then written as text that the scrambled store can carry. A value without the
// sealed form's marker is a password written by an earlier version in the clear.
#pragma once

#include "kit/sstring.h"

// Marker in front of the hexadecimal text of a sealed password.
inline constexpr wchar_t kSealedPasswordMarker[] =
    L"\x01"
    L"DP1:";

// The sealed text of a password; "" when the data-protection key cannot be read or made.
SOUI::SStringW SealPassword(const SOUI::SStringW& password);

// The password a stored value holds. A sealed value that does not open (its key away this
// run, changed, or sealed on another machine or for another user) gives "", and *unopened
// (may be null) then says why, for the log; it stays "" otherwise, also for "no password".
// *oldForm is set when the value is in an earlier version's form, in the clear or sealed the
// old way: the caller writes it again.
SOUI::SStringW OpenSavedPassword(const SOUI::SStringW& stored, bool* oldForm,
                                 SOUI::SStringW* unopened = nullptr);
