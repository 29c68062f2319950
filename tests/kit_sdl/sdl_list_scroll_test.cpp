// A drop-down longer than it shows, on the raster backend: the wheel from SDL
// scrolls it, and it is drawn with its bar.
#include <iterator>

#include "sdl_fixture.h"

namespace {

using namespace SOUI;
using sdl_test::SdlTest;

const wchar_t* const kProvinces[] = {
    L"全部线路", L"北京", L"天津", L"河北", L"山西", L"内蒙古", L"辽宁", L"吉林",
    L"黑龙江",   L"上海", L"江苏", L"浙江", L"安徽", L"福建",   L"江西", L"山东",
    L"河南",     L"湖北", L"湖南", L"广东", L"广西", L"海南",   L"重庆", L"四川",
    L"贵州",     L"云南", L"西藏", L"陕西", L"甘肃", L"青海",   L"宁夏"};

class ProvinceAdapter : public SAdapterBase {
public:
    int getCount() override { return static_cast<int>(std::size(kProvinces)); }
    void getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) override {
        if (pItem->GetChildrenCount() == 0)
            pItem->InitFromXml(xmlTemplate);
        pItem->FindChildByID(1)->SetWindowText(kProvinces[position]);
    }
    SStringW getItemDesc(int position) override { return kProvinces[position]; }
};

// The province drop-down as the information window has it: 160 px wide, ten
// 20 px rows.
const char kLayout[] = R"(<SOUI name="dropWnd" size="200,260">
  <root colorBkgnd="#FFFFFF">
    <comboview name="cbx" pos="16,16" size="160,30" dropHeight="200" colorBkgnd="#F8F8F8" colorText="#555555">
      <editstyle readOnly="1" colorBkgnd="#F8F8F8" colorText="#555555"/>
      <liststyle colorBkgnd="#FFFFFF"><template itemHeight="20" colorHover="#CCCCCC" colorSelected="#CCCCCC">
        <text id="1" pos="10,2" size="120,16" colorText="#666666" msgTransparent="1"/>
      </template></liststyle>
    </comboview>
  </root>
</SOUI>)";

TEST_F(SdlTest, ALongDropDownScrollsByTheWheelAndShowsItsBar) {
    res.Add(L"LAYOUT", L"drop", kLayout);
    auto host = Open(L"LAYOUT:drop");
    auto* combo = host->FindChildByName2<SComboView>(L"cbx");
    ASSERT_NE(combo, nullptr);
    SAutoRefPtr<ProvinceAdapter> adapter(new ProvinceAdapter, FALSE);
    SListView* list = combo->GetListView();
    list->SetAdapter(adapter.get());
    combo->SetCurSel(12);
    combo->DropDown();
    Pump();

    // One notch down over the list: three rows.
    const int scrolled = list->GetScrollPos();
    Wheel(*host, -1, 96, 120);
    Pump();
    EXPECT_EQ(list->GetScrollPos(), scrolled + 60);
    // A notch over the window outside the list moves nothing.
    Wheel(*host, -1, 190, 250);
    Pump();
    EXPECT_EQ(list->GetScrollPos(), scrolled + 60);

    driver->Key(*host, L"down");
    SAutoRefPtr<SBitmap> shot = Shot(*host);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(sdl_test::MatchesGolden(*shot, "dropdown_scrolled.png", 16));
    // The thumb, in the right edge of the list.
    const CRect thumb = list->GetScrollBar().GetThumbRect();
    EXPECT_EQ(shot->GetPixel(thumb.CenterPoint().x, thumb.CenterPoint().y), 0xFFBBBBBBu);
}

}  // namespace
