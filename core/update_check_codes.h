// First argument of IView::OnUpdateCheckState as the controller sends it to the login view.
#pragma once

constexpr int UPDATE_CHECK_BEGIN = 0;    // a check begins
constexpr int UPDATE_CHECK_RUN = 1;      // the user accepted: the view starts the download
constexpr int UPDATE_CHECK_NONE = 2;     // nothing to update, or the user declined
constexpr int UPDATE_CHECK_ERROR = 4;    // the check failed; value: the checker's status
constexpr int UPDATE_CHECK_MISSING = 5;  // "update.exe" is missing; value: a wide text
constexpr int UPDATE_CHECK_ASK = 6;      // files differ; the view returns 1 when the user accepts
