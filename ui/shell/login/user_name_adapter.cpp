/*
 * Feeds the login page's account box from the controller's saved-account list, fetched again on
 * every call, so the count, each row and each delete see the list as it stands at that moment.
 * getView builds a row from the template once and binds the row's text and delete button. The
 * delete button keeps the row index, which OnDeleteClick looks up again before deleting by name.
 * getItemDesc also fills the owner's password and check boxes, and OnItemPanelClick keeps a press
 * on the delete button from passing upward.
 */
#include "ui/shell/login/user_name_adapter.h"

#include <vector>

#include "core/client_facade.h"
#include "kit/sevents.h"
#include "ui/shell/login/login_dlg.h"

using namespace SOUI;

namespace {

// Control IDs inside the row template.
constexpr int kRowText = 1;
constexpr int kRowDelete = 2;

}  // namespace

CUserNameAdapter::~CUserNameAdapter() = default;

// Copies the whole list on each call; out is written only when position is within range.
bool CUserNameAdapter::AccountAt(int position, AccountInfo* out) {
    const std::vector<AccountInfo> accounts = CClientFacade::GetInstance()->GetAccountList();
    if (position < 0 || position >= static_cast<int>(accounts.size()))
        return false;
    *out = accounts[static_cast<size_t>(position)];
    return true;
}

int CUserNameAdapter::getCount() {
    return static_cast<int>(CClientFacade::GetInstance()->GetAccountList().size());
}

void CUserNameAdapter::getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) {
    // Rows are reused, so the template is loaded only into an item that has no children yet.
    if (pItem->GetChildrenCount() == 0)
        pItem->InitFromXml(xmlTemplate);
    AccountInfo account;
    if (!AccountAt(position, &account))
        return;
    if (SWindow* text = pItem->FindChildByID(kRowText))
        text->SetWindowText(account.name);
    if (SWindow* button = pItem->FindChildByID(kRowDelete)) {
        // The index is kept rather than the name; OnDeleteClick resolves it against the current
        // list, and an index that is now out of range deletes nothing.
        button->SetUserData(static_cast<ULONG_PTR>(position));
        button->GetEventSet()->subscribeEvent(EVT_CMD,
                                              Subscriber(&CUserNameAdapter::OnDeleteClick, this));
    }
    pItem->GetEventSet()->subscribeEvent(EVT_ITEMPANEL_CLICK,
                                         Subscriber(&CUserNameAdapter::OnItemPanelClick, this));
}

// The password is cleared first and set again only when the account remembers it, so switching
// accounts never leaves the previous password in the box. A position out of range returns an empty
// name and leaves the page unchanged.
SStringW CUserNameAdapter::getItemDesc(int position) {
    AccountInfo account;
    if (!AccountAt(position, &account))
        return SStringW();
    if (SEdit* password = m_pOwner->GetPasswordEdit())
        password->SetWindowText(L"");
    if (SCheckBox2* remember = m_pOwner->GetRememberCheck())
        remember->SetCheck(account.rememberPassword != 0);
    if (SCheckBox2* autoLogin = m_pOwner->GetAutoLoginCheck())
        autoLogin->SetCheck(account.autoLogin != 0);
    if (account.rememberPassword)
        if (SEdit* password = m_pOwner->GetPasswordEdit())
            password->SetWindowText(account.password);
    return account.name;
}

bool CUserNameAdapter::OnDeleteClick(EventArgs* evt) {
    SWindow* sender = evt ? dynamic_cast<SWindow*>(evt->sender) : nullptr;
    if (!sender)
        return true;
    AccountInfo account;
    if (AccountAt(static_cast<int>(sender->GetUserData()), &account))
        CClientFacade::GetInstance()->DeleteAccount(account.name);
    // The list refreshes even when nothing was deleted.
    notifyDataSetChanged();
    return true;
}

bool CUserNameAdapter::OnItemPanelClick(EventArgs* evt) {
    auto* click = EventCast<EventItemPanelClick>(evt);
    if (!click)
        return true;
    auto* panel = dynamic_cast<SWindow*>(evt->sender);
    if (!panel)
        return true;
    SWindow* hit = panel->SwndFromPoint(click->pt);
    // A press on the delete button stops here instead of bubbling up from the panel.
    if (hit && hit->GetID() == kRowDelete)
        click->bubbleUp = FALSE;
    return true;
}
