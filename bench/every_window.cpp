/*
 * Walks a logged-in client through each of its windows with the driver, one step after another. It
 * reports the first step that fails by its description, or an empty string when all steps pass.
 * The steps share the client's state and depend on their order: later steps expect windows that
 * earlier steps closed, and they toggle the connection. They use the simulation tool to fail a
 * dial and the push server to send a kick. Small lambdas build the predicates and the repeated
 * click sequences that the steps use.
 */
#include "every_window.h"

#include <chrono>
#include <functional>
#include <vector>

#include "client_driver.h"
#include "client_run.h"
#include "devserver/push_messages.h"
#include "devserver/push_server.h"

namespace bench {

namespace {

constexpr char kMain[] = "XML_MAINWND";
constexpr char kInfor[] = "XML_INFOR";
constexpr char kNotice[] = "XML_NOTICE";
constexpr char kAccountMenu[] = "XML_usename_xiala";
constexpr char kMember[] = "XML_MEMBER";
constexpr char kOffline[] = "xml_offline";
constexpr char kOffline200[] = "xml_offline200";
constexpr char kExitPrompt[] = "tipwnd";
constexpr char kMenu[] = "menu";
// Dialling a connection may take up to this long, far beyond ClickUntil's few seconds per click.
constexpr std::chrono::seconds kConnectTimeout{120};

// what names the step in the failure result; run returns false when the step cannot be completed.
struct Step {
    const char* what;
    std::function<bool()> run;
};

}  // namespace

std::string OpenEveryWindow(ClientRun& run, ClientDriver& d, devserver::PushServer& push) {
    // Each builder returns a fresh predicate that holds d by reference and the layout pointer by
    // value, so it can be polled after the builder's call has ended.
    auto shown = [&](const char* layout) { return [&d, layout] { return d.Shown(layout); }; };
    auto hidden = [&](const char* layout) { return [&d, layout] { return !d.Shown(layout); }; };
    auto control = [&](const char* layout, const char* name) {
        return [&d, layout, name] { return d.ControlShown(layout, name); };
    };
    auto mainMenu = [&](const char* item) {
        // Opens the main menu, repeating the click until a menu shows, then picks the item by its
        // text.
        return d.ClickUntil(kMain, "name_menu_btn", shown(kMenu)) && d.ClickMenuItem(item);
    };
    auto memberPage = [&](const char* entry) {
        // Opens the account menu first, then clicks its entry until the member window shows.
        return d.ClickUntil(kMain, "btn_username", shown(kAccountMenu)) &&
               d.ClickUntil(kAccountMenu, entry, shown(kMember));
    };
    auto disconnected = [&] {
        // One find reply gives both flags, so the button is judged from a single moment of the
        // window's state.
        const Json::Value button = d.Find(kMain, "name_main_one_key_IP_btn");
        return button["shown"].asBool() && button["enabled"].asBool();
    };
    auto closeMember = [&] { return d.ClickUntil(kMember, "MemberCenterClose", hidden(kMember)); };
    // A connection takes the simulation's dialling time: one click, then a long wait.
    auto connect = [&] {
        // The click's effect is that the button no longer counts as disconnected, i.e. it is
        // hidden or disabled.
        return d.ClickUntil(kMain, "name_main_one_key_IP_btn", [&] { return !disconnected(); }) &&
               ClientDriver::WaitUntil(control(kMain, "name_main_break_btn"), kConnectTimeout);
    };

    const std::vector<Step> steps = {
        {"the notice shown after the log-in, closed",
         [&] {
             return ClientDriver::WaitUntil(shown(kNotice)) &&
                    d.ClickUntil(kNotice, "btn_close", hidden(kNotice));
         }},
        {"the information window's node list",
         [&] { return ClientDriver::WaitUntil(control(kInfor, "list_advance#0")); }},
        {"the province drop-down, a province picked",
         [&] {
             // Opens the drop-down until its item #1 shows, then clicks that item until the box
             // reports index 1 as selected.
             return d.ClickUntil(kInfor, "cbx_account_sheng",
                                 control(kInfor, "cbx_account_sheng#1")) &&
                    d.ClickUntil(kInfor, "cbx_account_sheng#1", [&] {
                        return d.Find(kInfor, "cbx_account_sheng")["selected"].asInt() == 1;
                    });
         }},
        {"the settings page",
         [&] {
             return d.ClickUntil(kMain, "name_AccountCenter_btn", control(kInfor, "save_set_btn"));
         }},
        {"the log page",
         [&] {
             return mainMenu("代理日志") &&
                    ClientDriver::WaitUntil(control(kInfor, "btn_copy_log"));
         }},
        {"the services page",
         [&] {
             return mainMenu("服务开启") && ClientDriver::WaitUntil(control(kInfor, "btn_vpn_fix"));
         }},
        {"the plans page and a payment's QR code",
         [&] {
             return memberPage("btn_xufei") &&
                    d.ClickUntil(kMember, "radio3_2",
                                 [&] { return d.Find(kMember, "radio3_2")["checked"].asBool(); }) &&
                    d.ClickUntil(kMember, "now_payment", control(kMember, "pay_infor")) &&
                    closeMember();
         }},
        {"the phone page", [&] { return memberPage("bind_phone_btn") && closeMember(); }},
        {"the password page", [&] { return memberPage("change_password_btn") && closeMember(); }},
        {"the payment records", [&] { return memberPage("pay_rexode_btn") && closeMember(); }},
        {"the tray menu",
         [&] {
             // The tray menu is opened and closed by commands rather than by clicks; esc is sent
             // to the shown menu.
             return d.Command("tray right")["ok"].asBool() &&
                    ClientDriver::WaitUntil(shown(kMenu)) &&
                    d.Command(std::string("key ") + kMenu + " esc")["ok"].asBool() &&
                    ClientDriver::WaitUntil(hidden(kMenu));
         }},
        {"a refused dial's off-line window, closed",
         [&] {
             // The simulation is told to fail the next dial before the connect button is clicked,
             // so that this click is expected to bring up the off-line window.
             return run.SimCtl({"ras", "fail-next", "691"}) &&
                    d.ClickUntil(kMain, "name_main_one_key_IP_btn", shown(kOffline)) &&
                    d.ClickUntil(kOffline, "btn_close", hidden(kOffline));
         }},
        {"connected, logged in elsewhere: the other off-line window, closed",
         [&] {
             // Waits until the connect button is shown and enabled again before dialling.
             if (!ClientDriver::WaitUntil(disconnected) || !connect())
                 return false;
             // The kick is pushed only once the connection is up, and the step then waits for the
             // second off-line window.
             push.PushText(devserver::PushKickFrame("offline"));
             return ClientDriver::WaitUntil(shown(kOffline200)) &&
                    d.ClickUntil(kOffline200, "btn_close", hidden(kOffline200));
         }},
        {"connected, the exit prompt cancelled, disconnected",
         [&] {
             // Only the prompt's close button is clicked, not an exit, so the client keeps
             // running; the final click on the break button returns it to disconnected.
             return ClientDriver::WaitUntil(disconnected) && connect() && mainMenu("退出程序") &&
                    ClientDriver::WaitUntil(shown(kExitPrompt)) &&
                    d.ClickUntil(kExitPrompt, "btn_close1", hidden(kExitPrompt)) &&
                    d.ClickUntil(kMain, "name_main_break_btn", disconnected);
         }},
    };
    // Steps run in order and stop at the first failure.
    for (const Step& step : steps)
        if (!step.run())
            return step.what;
    return {};
}

}  // namespace bench
