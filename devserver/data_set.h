// The service's data as the devserver serves it: accounts, areas, server nodes, products,
// notices, orders, coupons and time cards, loaded from one JSON file (see
// devserver/data/demo.json).
//
// Member names follow the service's reply fields. Texts are UTF-8. Load checks that the set
// is consistent (unique ids and names, every reference resolves) and throws
// std::runtime_error naming the offending entry otherwise.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

struct Account {
    int id = 0;
    std::string username;
    std::string password;
    std::string phone;
    std::string expire_time;          // "YYYY-MM-DD hh:mm:ss", local time
    std::vector<std::string> routes;  // "ip:mask"
    int max_online = 1;               // terminals allowed at once
    bool disabled = false;            // log-in refused without a message
    std::string client_ip;            // address reported at log-in; "" = the peer's
};

struct Area {
    std::string id;
    std::string parent_id;  // "0" for a province
    std::string name;
    int level = 1;  // 1 province, 2 city
};

struct Node {
    int id = 0;
    std::string area_id;  // a city's id
    std::string server_name;
    int online = 0;
    std::string server_ip;  // host name or address
    std::string ping_ip;
    std::string server_memo;
    int is_run = 1;
    int level = 0;
    int max_online = 100;
    std::string device_type = "PC";
    std::string vp;  // tunnel password
    std::string vn;  // tunnel user name
    int server_type = 0;
    std::string support;      // supported modes
    std::string l2tp_key;     // pre-shared key; "" = the built-in one
    std::string server_user;  // mode digits, "1/2/3"
    int is_recommend = 0;
};

struct Product {
    int id = 0;
    std::string title;
    int duration = 0;
    std::string duration_type;
    std::string price;
    std::string alipay_price;
    std::string wechat_price;
    std::string alipay_description;
    std::string wechat_description;
    int type = 0;
    int platform = 0;  // 0..4
    int max_online = 1;
};

struct Notice {
    int id = 0;
    std::string title;
    std::string start_at;  // "YYYY-MM-DD hh:mm:ss"
    std::string end_at;
    std::string content;
    std::string url;
    int num = 0;
};

struct Order {
    int id = 0;
    std::string username;
    int product_id = 0;
    std::string trade_no;
    std::string create_time;
    std::string total_amount;
    std::string status;  // "0"/"2" unpaid, "1" paid
};

// A coupon code that lowers the price of one product (or of any product).
struct Coupon {
    std::string code;
    int amount = 0;        // whole yuan taken off
    int product_id = 0;    // 0 = any product
    bool used = false;     // taken by an accepted order
    bool expired = false;  // past its end date
};

// A prepaid time card ("sn_pass"), used once.
struct PayCard {
    std::string sn_pass;
    int days = 30;  // membership days it adds
    bool used = false;
};

// What the what-is-my-IP page tells a caller.
struct PublicIpPage {
    std::string ip;        // "" = the caller's own address
    std::string location;  // e.g. "中国 广东 深圳 电信"
};

struct DataSet {
    // Client versions below this one are told to update at log-in ("" = none).
    std::string min_app_version;
    // Nodes per page of the node list.
    int node_page_size = 20;
    PublicIpPage public_ip;
    std::vector<Account> accounts;
    std::vector<Area> areas;
    std::vector<Node> nodes;
    std::vector<Product> products;
    std::vector<Notice> notices;
    std::vector<Order> orders;
    std::vector<Coupon> coupons;
    std::vector<PayCard> pay_cards;

    const Account* FindAccount(const std::string& username) const;
    Account* FindAccount(const std::string& username);
    Account* FindAccountByPhone(const std::string& phone);
    const Area* FindArea(const std::string& id) const;
    const Node* FindNode(int id) const;
    const Product* FindProduct(int id) const;
    Order* FindOrder(const std::string& tradeNo);

    // Parses and checks a data set; throws std::runtime_error.
    static DataSet FromJson(const std::string& text);
    // Each entry checked, not whether the set is consistent (as a test may leave it).
    static DataSet FromJsonAsIs(const std::string& text);
    static DataSet Load(const std::string& path);
    // The set as FromJson reads it.
    std::string ToJson() const;
};

// Reads "YYYY-MM-DD hh:mm:ss" as local time; false when the text has another form.
bool ParseServiceTime(const std::string& text, std::time_t* out);

// Compares dotted version texts numerically ("1.0.10.0" > "1.0.9.0"); missing parts are 0.
int CompareVersions(const std::string& a, const std::string& b);

}  // namespace devserver
