// The page strip under the node list: seven numbered slots between "上一页" and "下一页".
#include "common/user_state.h"
#include "ui/infor/infor_dlg.h"

using namespace SOUI;

namespace {

// Label text colours: the first for the slot of the current page, the second for every other
// label, as SetPagerColours applies them.
constexpr wchar_t kCurrentColour[] = L"#ffffff";
constexpr wchar_t kOtherColour[] = L"#666666";

// The first label and the slot of page p of P pages (P of 8 or more).
void PagerPlace(int p, int pages, int* first, int* slot) {
    // Worked for 20 pages: p = 2 gives labels 1 to 7 with slot 2, p = 10 gives labels 7 to 13 with
    // slot 4 in the middle, and p = 19 gives labels 14 to 20 with slot 6. StepPage calls it only
    // when the pages outnumber the slots, so first never drops below 1.
    if (p <= 3) {
        *first = 1;
        *slot = p;
    } else if (p <= pages - 3) {
        *first = p - 3;
        *slot = 4;
    } else {
        *first = pages - 6;
        *slot = 7 - (pages - p);
    }
}

}  // namespace

// Slot k (from 0) shows page first + k, so first = 7 labels the slots 7 to 13. A slot without a
// label window is skipped, and the later slots do not shift.
void CInforDlg::SetPagerLabels(int first) {
    for (int k = 0; k < kPagerSlots; ++k) {
        if (!m_pSlotLabels[k])
            continue;
        SStringW text;
        text.Format(L"%d", first + k);
        m_pSlotLabels[k]->SetWindowText(text.c_str());
    }
}

// slot counts from 1. Any value outside 1..kPagerSlots, 0 included, paints every label in the
// other colour. Invalidate makes each label repaint with its new colour.
void CInforDlg::SetPagerColours(int slot) {
    for (int k = 1; k <= kPagerSlots; ++k) {
        if (SWindow* label = m_pSlotLabels[k - 1]) {
            label->SetAttribute(L"colorText", k == slot ? kCurrentColour : kOtherColour, FALSE);
            label->Invalidate();
        }
    }
}

// The page a slot points at is whatever number its label shows. slot must be 1..kPagerSlots, and a
// missing label reads as page 0.
int CInforDlg::PagerLabelValue(int slot) const {
    SWindow* label = m_pSlotLabels[slot - 1];
    return label ? label->GetWindowText().ToInt() : 0;
}

// With uncheckOthers false, the other slots keep their check state. Callers that need exactly one
// checked slot pass true.
void CInforDlg::CheckPagerSlot(int slot, bool uncheckOthers) {
    for (int k = 1; k <= kPagerSlots; ++k) {
        SWindow* wnd = m_pSlots[k - 1];
        if (!wnd)
            continue;
        if (k == slot)
            wnd->SetCheck(TRUE);
        else if (uncheckOthers)
            wnd->SetCheck(FALSE);
    }
}

// Shows the slots and sets their labels from the shared page count and current page. Nothing
// happens while the count is below 1.
void CInforDlg::LayoutPager() {
    const int pages = g_nNodePages.load();
    if (pages < 1)
        return;
    // With no more pages than slots, slot j shows page j and only the first pages slots are made
    // visible here.
    if (pages <= kPagerSlots) {
        for (int j = 1; j <= pages; ++j) {
            if (m_pSlots[j - 1])
                m_pSlots[j - 1]->SetVisible(TRUE, TRUE);
            if (m_pSlotTargets[j - 1])
                m_pSlotTargets[j - 1]->SetVisible(TRUE, TRUE);
            // While a page other than 1 is current, slot 1 is neither relabelled nor checked here.
            if (j == 1 && g_nNodePage.load() != 1)
                continue;
            if (SWindow* label = m_pSlotLabels[j - 1]) {
                SStringW text;
                text.Format(L"%d", j);
                label->SetWindowText(text.c_str());
            }
            if (j == 1) {
                CheckPagerSlot(1, true);
                SetPagerColours(1);
            }
        }
        return;
    }
    for (int k = 0; k < kPagerSlots; ++k) {
        if (m_pSlots[k])
            m_pSlots[k]->SetVisible(TRUE, TRUE);
        if (m_pSlotTargets[k])
            m_pSlotTargets[k]->SetVisible(TRUE, TRUE);
    }
    if (g_nNodePage.load() == 1)
        CheckPagerSlot(1, true);
    // Before the user has paged, the labels start at 1. Once the pager has been used, the window
    // of labels chosen by paging is kept.
    if (!m_bPagerActive)
        SetPagerLabels(1);
}

void CInforDlg::HighlightPagerSlot() {
    CheckPagerSlot(m_nPagerSlot, true);
    SetPagerColours(m_nPagerSlot);
}

void CInforDlg::OnPrevPage() {
    StepPage(-1);
}

void CInforDlg::OnNextPage() {
    StepPage(1);
}

// Moves one page back (step -1) or forward (step 1). The pager is marked as used first, so a later
// LayoutPager keeps the labels even when the move is refused below.
void CInforDlg::StepPage(int step) {
    m_bPagerActive = 1;
    const int current = g_nNodeCurrentPage.load();
    const int pages = g_nNodePages.load();
    if (g_nNodeCount.load() < 1 || current < 1 || current > pages)
        return;
    if ((step < 0 && current == 1) || (step > 0 && current >= pages))
        return;  // no page on that side
    const int p = current + step;
    g_nNodePage = p;
    // With no more pages than slots, slot p shows page p, so the slot handler makes the move.
    if (pages >= 1 && pages <= kPagerSlots) {
        OnPagerSlot(p);
        return;
    }
    // Otherwise the labels are placed so the new page sits in the middle slot where it can. From
    // page 10 of 20, step 1 gives p = 11, labels 8 to 14 and slot 4 checked.
    int first = 1;
    int slot = 1;
    PagerPlace(p, pages, &first, &slot);
    CheckPagerSlot(slot, false);
    SetPagerColours(slot);
    SetPagerLabels(first);
    RefreshNodeList();
}

// A click on slots 2 to 6 goes to the page its label shows and keeps the labels. A click on slot 1
// or 7 also shifts the labels so the chosen page moves toward the middle.
void CInforDlg::OnPagerSlot(int slot) {
    if (slot < 1 || slot > kPagerSlots)
        return;
    const int v = PagerLabelValue(slot);
    if (slot >= 2 && slot <= 6) {
        g_nNodePage = v;
        SetPagerColours(slot);
        CheckPagerSlot(slot, true);
        RefreshNodeList();
        return;
    }
    m_bPagerActive = 1;
    if (slot == 1) {
        // Slot 1 showing 9 gives labels 6 to 12 with 9 in slot 4. A label of 1 to 3 gives labels 1
        // to 7 with the page in its own slot.
        if (v <= 3) {
            SetPagerLabels(1);
            if (v >= 1)
                m_nPagerSlot = v;
        } else {
            SetPagerLabels(v - 3);
            m_nPagerSlot = 4;
        }
    } else {
        const int pages = g_nNodePages.load();
        // For 20 pages: 15 gives labels 12 to 18 at slot 4, 18 gives 14 to 20 at slot 5, 19 gives
        // 14 to 20 at slot 6, and 20 keeps the labels with slot 7.
        if (v + 3 <= pages) {
            SetPagerLabels(v - 3);
            m_nPagerSlot = 4;
        } else if (v == pages - 2) {
            SetPagerLabels(v - 4);
            m_nPagerSlot = 5;
        } else if (v == pages - 1) {
            SetPagerLabels(v - 5);
            m_nPagerSlot = 6;
        } else if (v == pages) {
            m_nPagerSlot = 7;
        }
    }
    g_nNodePage = v;
    RefreshNodeList();
    // The check and colour follow m_nPagerSlot as set above, after the list has been refreshed for
    // the new page.
    HighlightPagerSlot();
}
