// CTipBox: the program's message box, built from "LAYOUT:XML_TIPBOX".
//
// Kind 1 (TIPBOX_MESSAGE) shows a text handed to it with an OK button; kind 4
// (TIPBOX_EXPIRED) tells that the membership has expired, and its OK button
// "立即充值" runs the modal member centre before the box ends. Kinds 0, 2 and 3
// are pages of the layout that no caller opens. Built on the caller's stack,
// run with DoModal; ends with 1 (OK) or 2 (closed).
//
//   CTipBox box(TIPBOX_MESSAGE, reply.msg);
//   box.DoModal(m_hWnd);
#pragma once

#include <functional>

#include "kit/shost_dialog.h"

enum TipBoxKind : int {
    TIPBOX_PASS_ERROR = 0,
    TIPBOX_MESSAGE = 1,
    TIPBOX_FORCE_UPDATE = 2,
    TIPBOX_VIOLATION = 3,
    TIPBOX_EXPIRED = 4,
};

class CTipBox : public SOUI::SHostDialog {
public:
    CTipBox(int kind, const SOUI::SStringW& text);

    // Runs the modal member centre, for the OK button of kind 4; the program's
    // entry sets it (empty: the button only ends the box).
    using MemberCentreRunner = std::function<void()>;
    static void SetMemberCentreRunner(MemberCentreRunner runner);

    int GetKind() const { return m_nKind; }

    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) override;
    BOOL _HandleEvent(SOUI::EventArgs* evt) override;

private:
    int m_nKind;
    SOUI::SStringW m_strText;
};
