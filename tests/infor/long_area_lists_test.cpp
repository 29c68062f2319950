// Province and city lists longer than their drop-downs (ten 20 px rows): every row can be
// reached by the wheel, by keys and by a pick, and the choice narrows the node list.
#include <gtest/gtest.h>

#include "infor_fixture.h"
#include "kit/scombo_view.h"

namespace infor_test {
namespace {

using devserver::Area;

const char* const kProvinces[] = {
    "北京", "天津", "河北", "山西", "内蒙古", "辽宁", "吉林", "黑龙江", "上海", "江苏",
    "浙江", "安徽", "福建", "江西", "山东",   "河南", "湖北", "湖南",   "广东", "广西",
    "海南", "重庆", "四川", "贵州", "云南",   "西藏", "陕西", "甘肃",   "青海", "宁夏"};

// "全部线路" and thirty provinces (31 rows); the last, 宁夏 ("64"), has twelve cities.
std::vector<Area> LongAreaTable() {
    std::vector<Area> areas = {{"1", "0", "全部线路", 1}};
    for (int i = 0; i < 30; ++i)
        areas.push_back({std::to_string(35 + i), "0", kProvinces[i], 1});
    for (int i = 1; i <= 12; ++i)
        areas.push_back({std::to_string(6400 + i), "64", "城" + std::to_string(i), 2});
    return areas;
}

class LongAreaLists : public InforTest {
protected:
    SOUI::SComboView* Combo(const wchar_t* name) {
        return dlg->FindChildByName2<SOUI::SComboView>(name);
    }
    bool WaitForFetch(size_t n) {
        return PumpUntil([&] { return FetchCount() >= n && Core().m_nRefreshState.load() != 1; });
    }
};

TEST_F(LongAreaLists, TheLastProvinceAndCityAreReachedAndPicked) {
    ServeData(LongAreaTable(),
              {MakeNode(1, "6412", "宁夏电信01"), MakeNode(2, "6401", "宁夏联通02")});
    LogIn();
    OpenWindow();
    SOUI::SComboView* province = Combo(L"cbx_account_sheng");
    SOUI::SListView* provinces = province->GetListView();
    ASSERT_TRUE(PumpUntil([&] { return provinces->GetAdapter()->getCount() == 31; }));
    ASSERT_TRUE(WaitForRows(2));

    // The wheel brings the last row into view; a click on it picks it.
    province->DropDown();
    EXPECT_TRUE(provinces->GetScrollBar().IsShown());
    EXPECT_FALSE(provinces->IsItemBound(30));
    ASSERT_TRUE(driver->WheelWindow(provinces, -20));
    ASSERT_TRUE(provinces->IsItemBound(30));
    size_t fetches = FetchCount();
    ASSERT_TRUE(driver->ClickWindow(provinces->GetItemPanel(30)));
    EXPECT_EQ(Text(L"cbx_account_sheng"), L"宁夏");
    ASSERT_TRUE(WaitForFetch(fetches + 1));
    EXPECT_EQ(LastFetchField("province_id"), "64");
    EXPECT_FALSE(province->IsDropped());
    EXPECT_EQ(dlg->Cities().size(), 12u);

    // The city list by keys: the end, then Enter.
    SOUI::SComboView* city = Combo(L"cbx_account_shi");
    city->DropDown();
    ASSERT_TRUE(driver->Key(*dlg, L"end"));
    EXPECT_EQ(city->GetListView()->GetHotItem(), 11);
    fetches = FetchCount();
    ASSERT_TRUE(driver->Key(*dlg, L"enter"));
    ASSERT_TRUE(WaitForFetch(fetches + 1));
    EXPECT_EQ(LastFetchField("city_id"), "6412");
    EXPECT_EQ(Text(L"cbx_account_shi"), L"城12");
    ASSERT_TRUE(WaitForRows(1));
    EXPECT_EQ(RowTexts(L"node_name"), std::vector<std::wstring>{L"宁夏电信01"});

    // Back to the top by keys, and the last province again by the driver's pick.
    province->DropDown();
    EXPECT_EQ(provinces->GetHotItem(), 30);
    driver->Key(*dlg, L"home");
    EXPECT_EQ(provinces->GetScrollPos(), 0);
    driver->Key(*dlg, L"esc");
    EXPECT_FALSE(province->IsDropped());
    fetches = FetchCount();
    ASSERT_TRUE(driver->DropDownPick(*dlg, L"cbx_account_sheng", 29));
    EXPECT_EQ(Text(L"cbx_account_sheng"), L"青海");
    ASSERT_TRUE(WaitForFetch(fetches + 1));
    EXPECT_EQ(LastFetchField("province_id"), "63");
    fetches = FetchCount();
    ASSERT_TRUE(driver->DropDownPick(*dlg, L"cbx_account_sheng", 30));
    ASSERT_TRUE(WaitForFetch(fetches + 1));
    EXPECT_EQ(LastFetchField("province_id"), "64");
}

}  // namespace
}  // namespace infor_test
