/*
 * Supplies the rows of the province and city drop-downs. The province adapter reads a fresh copy
 * of the facade's province list on every call. The city adapter rebuilds the owner's city vector
 * in getCount, keeping the cities whose parent is g_strProvinceId, and its other methods read that
 * vector. Each bound row stores its clamped index as user data. A click looks that index up again
 * in the current list, so an index the list no longer has does nothing, and a valid one is passed
 * to the owner's OnProvinceChosen or OnCityChosen.
 */
#include "ui/infor/areas_name_adapter.h"

#include "common/user_state.h"
#include "core/client_facade.h"
#include "kit/sevents.h"
#include "ui/infor/infor_dlg.h"

using namespace SOUI;

namespace {

// Entry i of the list; below 1 the first. Null when the list is empty or i lies past its end.
const AreaInfo* EntryAt(const std::vector<AreaInfo>& list, int position) {
    if (list.empty())
        return nullptr;
    // For example, position -2 or 0 gives index 0 and position 3 gives index 3, but with only
    // three entries position 3 gives null.
    const size_t index = position < 1 ? 0 : static_cast<size_t>(position);
    return index < list.size() ? &list[index] : nullptr;
}

// Builds the row and keeps its index on the "itemex"; subscribes the click.
template <class Adapter>
void BindAreaRow(Adapter* adapter, bool (Adapter::*onClick)(EventArgs*), int position,
                 SWindow* pItem, pugi::xml_node xmlTemplate, const AreaInfo& area) {
    // Children are created only on the first bind; a reused row keeps them and gets only new text
    // and a new index.
    if (pItem->GetChildrenCount() == 0)
        pItem->CreateChildren(xmlTemplate);
    if (SWindow* text = pItem->FindChildByID(1))
        text->SetWindowText(area.NAME.c_str());
    if (pItem->GetChildrenCount() > 0) {
        SWindow* row = pItem->GetChild(0);
        // This uses the same clamp as EntryAt, so a click resolves to the entry that was drawn.
        row->SetUserData(static_cast<ULONG_PTR>(position < 1 ? 0 : position));
        row->subscribeEvent(EVT_CMD, Subscriber(onClick, adapter));
    }
}

// The row index a click came from, or -1 when the sender is no window.
int ClickedIndex(EventArgs* evt) {
    // The class check guards the static cast below.
    if (!evt || !evt->sender || !evt->sender->IsClass(SWindow::GetClassName()))
        return -1;
    return static_cast<int>(static_cast<SWindow*>(evt->sender)->GetUserData());
}

}  // namespace

// --- provinces ------------------------------------------------------------------------------

int CAreasNameAdapter::getCount() {
    return static_cast<int>(CClientFacade::GetInstance()->GetProvinceList().size());
}

void CAreasNameAdapter::getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) {
    // Each call copies the current list, so the entry stays valid while it is bound.
    const std::vector<AreaInfo> provinces = CClientFacade::GetInstance()->GetProvinceList();
    if (const AreaInfo* area = EntryAt(provinces, position))
        BindAreaRow(this, &CAreasNameAdapter::OnItemClick, position, pItem, xmlTemplate, *area);
}

SStringW CAreasNameAdapter::getItemDesc(int position) {
    const std::vector<AreaInfo> provinces = CClientFacade::GetInstance()->GetProvinceList();
    const AreaInfo* area = EntryAt(provinces, position);
    return area ? area->NAME : SStringW();
}

bool CAreasNameAdapter::OnItemClick(EventArgs* evt) {
    const int index = ClickedIndex(evt);
    if (index < 0)
        return false;
    const std::vector<AreaInfo> provinces = CClientFacade::GetInstance()->GetProvinceList();
    // The index is checked again against a fresh list, which may have shrunk since the row was
    // drawn.
    if (const AreaInfo* area = EntryAt(provinces, index))
        m_pOwner->OnProvinceChosen(area->ID);
    return true;
}

// --- cities ---------------------------------------------------------------------------------

int CAreasShiNameAdapter::getCount() {
    std::vector<AreaInfo>& cities = m_pOwner->Cities();
    // Every count rebuilds the owner's copy, and getView, getItemDesc and clicks all read it as it
    // was at the last count.
    cities.clear();
    for (const AreaInfo& city : CClientFacade::GetInstance()->GetCityList()) {
        // Parent ids are compared without regard to case.
        if (city.ParentId.CompareNoCase(g_strProvinceId.c_str()) == 0)
            cities.push_back(city);
    }
    return static_cast<int>(cities.size());
}

void CAreasShiNameAdapter::getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) {
    if (const AreaInfo* area = EntryAt(m_pOwner->Cities(), position))
        BindAreaRow(this, &CAreasShiNameAdapter::OnItemClick, position, pItem, xmlTemplate, *area);
}

SStringW CAreasShiNameAdapter::getItemDesc(int position) {
    const AreaInfo* area = EntryAt(m_pOwner->Cities(), position);
    if (!area)
        return SStringW();
    // Side effect: the entry being described becomes the global city choice.
    g_strCityId = area->ID;
    return area->NAME;
}

bool CAreasShiNameAdapter::OnItemClick(EventArgs* evt) {
    // The cue text is cleared on every click, even one that is then refused.
    if (SWindow* cue = m_pOwner->FindChildByName(L"chengshi_cueText"))
        cue->SetWindowText(L"");
    const int index = ClickedIndex(evt);
    if (index < 0)
        return false;
    // A copy: the choice refreshes the list, which rebuilds the cities.
    const AreaInfo* area = EntryAt(m_pOwner->Cities(), index);
    if (area) {
        const SStringW id = area->ID;
        m_pOwner->OnCityChosen(id);
    }
    return true;
}
