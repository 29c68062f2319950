// The password page of the member centre: the SMS code for the bound number, its countdown on
// the code button, and the new password, after which the program restarts for a new log-in.
#include "common/user_state.h"
#include "core/client_facade.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "service/http_transport.h"
#include "service/reply_parsers.h"
#include "ui/member/member_center.h"

using namespace SOUI;

namespace {

constexpr int kMinPasswordLength = 6;

}  // namespace

SWindow* CMemberCenter::PasswordPageChild(const wchar_t* name) const {
    // The page is the container of the password edit's container.
    SWindow* edit = Child(L"password_name");
    SWindow* box = edit ? edit->GetParent() : nullptr;
    SWindow* page = box ? box->GetParent() : nullptr;
    return page ? page->FindChildByName(name) : nullptr;
}

void CMemberCenter::SendPasswordSmsCode() {
    SStringW phone = EditText(L"password_name");
    phone.Trim(L' ');
    if (phone.GetLength() != kPhoneLength) {
        SetText(L"xiugaimima_phone_error_tip", L"手机号不正确");
        SetShown(L"password_error", true);
        return;
    }
    if (!RequestSmsCode(MEMBER_PAGE_PASSWORD, phone))
        return;
    AddThreadEvent<EventThreadCodeMemberChange>();
    m_passwordCountdown.Start([this] { FireThreadEvent<EventThreadCodeMemberChange>(this); });
}

void CMemberCenter::OnPasswordCodeTick() {
    if (!ShowCountdownTick(m_passwordCountdown, Child(L"btn_code_enable_change"),
                           PasswordPageChild(L"phone_number1"), L"get_code11"))
        return;
    RemoveThreadEvent<EventThreadCodeMemberChange>();
}

void CMemberCenter::ChangePassword() {
    m_strNewPassword = EditText(L"new_password_name");
    m_strNewPassword.Trim(L' ');
    if (m_strNewPassword.GetLength() < kMinPasswordLength) {
        SetShown(L"new_password_error", true);
        return;
    }
    m_strPasswordCode = EditText(L"sure_password_name");
    m_strPasswordCode.Trim(L' ');
    SStringW phone = EditText(L"password_name");
    phone.Trim(L' ');
    if (m_strPasswordCode.IsEmpty() || m_strPasswordCode != m_smsCodes.Code(MEMBER_PAGE_PASSWORD)) {
        SetShown(L"sure_password_error", true);
        return;
    }
    if (phone.GetLength() != kPhoneLength) {
        SetText(L"xiugaimima_phone_error_tip", L"手机号不正确");
        SetShown(L"password_error", true);
        return;
    }
    // The code counts only for the number it was sent to.
    if (!m_smsCodes.Matches(MEMBER_PAGE_PASSWORD, phone, m_strPasswordCode)) {
        SetShown(L"sure_password_error", true);
        return;
    }
    std::wstring reply;
    SStringW error;
    if (!ApiPost(GetApiUrlRetrievePassword().c_str(), reply, error,
                 RetrievePasswordBody(phone, m_strNewPassword, m_strPasswordCode,
                                      g_userInfo.strMachineId, g_strToken)))
        return;
    SStringW msg, unused;
    const bool changed = ParseVerifyCodeReply(FromFirstBrace(ReplyBytes(reply)), msg, unused);
    const SStringW text = ReplyMessage(msg, L"找回密码失败");
    if (!changed) {
        ShowMessage(text);
        return;
    }
    ShowMessage(L"修改密码成功，重新登录!");
    // Through the controller's exit steps: push channel closed, the program started again.
    CClientFacade::GetInstance()->Restart();
}
