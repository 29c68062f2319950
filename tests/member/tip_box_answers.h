// The program's tip boxes a test expects: each one answered (closed with 1) and its text kept.
//
//   TipBoxAnswers boxes;
//   boxes.AnswerNext(*driver);
//   Click(...);
//   EXPECT_EQ(boxes.Last(), L"验证码错误");
#pragma once

#include <vector>

#include "kit/shost_dialog.h"
#include "kit/sui_driver.h"

namespace member_test {

class TipBoxAnswers {
public:
    // Answers the next modal dialog (the box must come, or a later dialog takes the answer).
    void AnswerNext(SOUI::SUiDriver& driver) {
        driver.OnNextModal([this](SOUI::SHostDialog& box) {
            SOUI::SWindow* text = box.FindChildByName(L"register_tip");
            m_texts.push_back(text ? text->GetWindowText() : SOUI::SStringW(L"?"));
            box.EndDialog(1);
        });
    }
    SOUI::SStringW Last() const { return m_texts.empty() ? SOUI::SStringW() : m_texts.back(); }
    size_t Count() const { return m_texts.size(); }

private:
    std::vector<SOUI::SStringW> m_texts;
};

}  // namespace member_test
