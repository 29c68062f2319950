// What a progress code of the update carries as its value (IView::OnUpdateProgress, and
// WM_VIEW_UPDATEPROGRESS's lparam), read in one place for the windows:
//   100                          nothing
//   101, 104, 105, 106, 109      a zero-ended wide text
//   112, 114                     an SStringW
//   102, 108, 111, 113           an UpdateProgress record
// Every value lives in the sender's frame for the call only: copy what is kept.
#pragma once

#include <cstdint>

#include "kit/sstring.h"
#include "update/update_records.h"

// The text a code carries (the record's text for the record codes); "" for a null value or
// a code that carries none.
SOUI::SStringW UpdateProgressText(int code, intptr_t value);
// The record of 102, 108, 111 and 113; null for other codes or a null value.
const UpdateProgress* UpdateProgressRecord(int code, intptr_t value);
