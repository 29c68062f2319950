// What the program file carries for the kit: every resource the windows and the UI definition
// name, by type and name, found whatever the letter case of the key.
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "resources_fixture.h"

namespace {

using resources_test::ProgramResources;

// Both parts go from UTF-8 to the kit's wide strings before the provider is asked; the lookup only
// tests presence and reads no bytes.
bool Has(const std::string& type, const std::string& name) {
    return ProgramResources().HasRes(SOUI::SStringW(plat::Utf8ToWide(type)),
                                     SOUI::SStringW(plat::Utf8ToWide(name)));
}

// Flips the case of every ASCII letter and leaves other characters as they are: "XML_Login"
// becomes "xml_lOGIN". Each char is cast to unsigned char before the ctype calls, since passing
// them a negative value is undefined.
std::string Swapped(std::string s) {
    for (char& c : s)
        c = std::isupper(static_cast<unsigned char>(c))
                ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The images of the skins, by name.
const char* const kImages[] = {
    "sys_close",
    "sys_min",
    "sys_close_cf",
    "sys_min_cf",
    "login_check",
    "close_down",
    "close_hover1",
    "close_hover2",
    "close_hover3",
    "close_hover4",
    "close_normal",
    "mini_down",
    "mini_hover1",
    "mini_hover2",
    "mini_hover3",
    "mini_hover4",
    "mini_normal",
    "login_bg",
    "login_bk",
    "login_logo",
    "login_btn",
    "login_combox_down",
    "login_user_name",
    "login_password",
    "login_delete_user_name",
    "login_user_name_edit",
    "login_password_edit",
    "login_tooltip_accpwderr",
    "login_autodown_prog_bkgnd",
    "login_autodown_prog_bar",
    "tipbox_bg",
    "tipbox_bg_da",
    "tipbox_bg_touming",
    "tipbox_btn_again",
    "tipbox_btn_findpassword",
    "tipbox_close",
    "tipbox_tip",
    "register_bg_new",
    "re_user",
    "re_return",
    "d_reg_border",
    "d_reg_border_one",
    "d_reg_border_two",
    "reg_user",
    "reg_zhubo",
    "reg_password",
    "reg_phone",
    "reg_auth_code",
    "send_auth_code",
    "send_auth_code_reg",
    "reg_btn",
    "reg_saoma_new",
    "reg_success",
    "main_bk_img",
    "main_radio_left",
    "main_radio_right",
    "main_username_btn",
    "AccountCenter_btn",
    "AccountCenter_changeruser",
    "AccountCenter_exit",
    "AccountCenter_member",
    "AccountCenter_vip",
    "menu_btn",
    "menu_bootup",
    "menu_exit",
    "menu_helper",
    "menu_hide",
    "menu_updater",
    "menu_website",
    "menu_swtch_bai",
    "menu_swtch",
    "bg_menu_MemberCenter",
    "bg_menu_sep",
    "menu_list_iocn",
    "AccountCenter_list_iocn",
    "LOGO_LOGO",
    "main_connenting",
    "main_brimla",
    "main_sucess",
    "main_failure",
    "main_break_btn",
    "main_change_IP_btn",
    "main_one_key_IP_btn",
    "main_connecting_btn",
    "menu_border",
    "menu_sep",
    "menu_skin",
    "IMG_GENERAL_RADIO",
    "infor_bk",
    "combox_border",
    "combox_border1",
    "combox_down",
    "IMG_VSCROLL",
    "IMG_SCROLL",
    "infor_line_search",
    "infor_search_btn",
    "infor_search_close",
    "infor_refresh_btn",
    "infor_line_select",
    "infor_nexit_ages",
    "infor_shuzi",
    "infor_shuzi1",
    "infor_set_shu_xian",
    "infor_set_radial_set",
    "infor_set_edit_miao",
    "infor_set_check_set",
    "infor_set_btn",
    "infor_bg_btn",
    "infor_btn_left",
    "infor_btn_right",
    "infor_tuijian",
    "IMG_BACKBOX_CF",
    "mulite_online_false",
    "xiaolaba_png",
    "MemberCenter_bk",
    "tab_left_MemberCenter",
    "MemberCenter_logo",
    "xiao_btn",
    "MemberCenter_tab_img",
    "MemberCenter_member_icon",
    "MemberCenter_title",
    "MemberCenter_phone_success",
    "rand_code",
    "ssl_hot",
    "alipay_MemberCenter",
    "border_MemberCenter",
    "tiyan_MemberCenter",
    "month_MemberCenter",
    "quarter_MemberCenter",
    "year_MemberCenter",
    "btn_Pay_MemberCenter",
    "you_hui_btn",
    "alipay",
    "wxpay",
    "dianka_MemberCenter",
    "right_btn_MemberCenter",
    "left_btn_MemberCenter",
    "combox_down_MemberCenter",
    "timecard_copy",
    "timecard_gopay",
    "wxpay_f",
    "wxpay_finish",
    "pay_success_MemberCenter",
    "pay_fail_MemberCenter",
    "username_bg",
    "username_kefu",
    "username_xufei",
    "username_btn_menu",
    "username_btn_menu1",
    "username_btn_menu2",
    "username_btn_menu3",
    "IMG_BACKBOX",
    "IMG_BACKBOX_OK",
    "IMG_BACKBOX_CANCLE",
    "tip_btn_s",
    "IMG_OKBTN",
    "IMG_OKBTN1",
    "IMG_CENTELBTN",
    "login_update_tip",
    "IMG_NOTICE_BTN",
    "IMG_POPUPWND_BG",
    "check_opt",
};

// Each type and name pair is looked up twice, as written and with every letter's case flipped, so
// a provider comparing keys exactly would fail every second check.
TEST(ProgramInventory, EveryResourceTheWindowsNameIsCarriedAndFoundInAnyCase) {
    struct Group {
        const char* type;
        std::vector<std::string> names;
    };
    // The PNG group takes its names from kImages; every other group lists its names inline, one
    // resource type per row, and a name added to a layout or to the UI definition must be added
    // here to be covered.
    const Group groups[] = {
        {"UIDEF", {"XML_INIT"}},
        {"LAYOUT",
         {"XML_LOGIN", "PAGE_LOGIN", "XML_MAINWND", "XML_INFOR", "XML_MEMBER", "XML_MEMBER_pay",
          "XML_BACKBOX", "XML_TIPBOX", "XML_TIPBOX314", "XML_usename_xiala", "xml_offline200",
          "xml_offline", "tipwnd", "XML_NOTICE", "XML_EDITMENU"}},
        {"values", {"string", "color", "skin"}},
        {"IMG", {"traymenu_icons"}},
        {"GIF", {"main_gif"}},
        {"ICON", {"ICON_LOGO", "LOGO_ICON_16"}},
        {"translator", {"lang_cn"}},
        {"SMENU", {"menu_tray", "login_menu_tray"}},
        {"SMENUEX", {"menu_Menu", "menu_Menu1", "menu_account"}},
        {"PNG", std::vector<std::string>(std::begin(kImages), std::end(kImages))},
    };
    // Counts the PNG names actually checked, tallied across all groups while the loop runs.
    size_t images = 0;
    for (const Group& g : groups)
        for (const std::string& name : g.names) {
            // The trace names the failing key in the TYPE:name form so a failure points at one
            // resource.
            SCOPED_TRACE(std::string(g.type) + ":" + name);
            EXPECT_TRUE(Has(g.type, name));
            // Flipping both parts, PNG:sys_close becoming png:SYS_CLOSE, checks that type and name
            // are each matched without regard to case.
            EXPECT_TRUE(Has(Swapped(g.type), Swapped(name))) << "lookups ignore case";
            // A bool converts to 0 or 1, so only names of the PNG group add to the count.
            images += std::string(g.type) == "PNG";
        }
    // The count pins the length of kImages: adding or removing an image name there means changing
    // this number as well.
    EXPECT_EQ(images, 162u);
    // A name that was never embedded must be absent, so Has cannot pass by answering true for
    // everything.
    EXPECT_FALSE(Has("LAYOUT", "XML_NO_SUCH_WINDOW"));
}

}  // namespace
