/*
 * Parses the devserver's JSON data set into a DataSet, checks it, and answers lookups on it.
 * FromJsonAsIs parses the text and reads the service and public_ip sections. It then reads each
 * top-level list in a fixed order, with one Read function per entry type; each uses Entry to check
 * member types and fill defaults. FromJson then runs CheckConsistent, which rejects duplicate keys
 * and references that do not resolve, and Load passes a file's bytes to FromJson. Every failure is
 * a std::runtime_error whose text names the location, such as: data set: accounts[2]: missing
 * "username".
 */
#include "devserver/data_set.h"

#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

namespace devserver {
namespace {

// Every error in this file goes through here, so each message reads "data set: " then the location
// and the problem; it always throws and never returns.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error("data set: " + where + ": " + what);
}

// Reads the members of one JSON object, checking their types.
class Entry {
public:
    // Keeps a reference to the value, so the JSON it came from must outlive the Entry; a
    // non-object fails at once, which lets the getters below index it by key.
    Entry(const Json::Value& value, std::string where) : m_value(value), m_where(std::move(where)) {
        if (!m_value.isObject())
            Fail(m_where, "not an object");
    }

    // Gives the fallback when the member is absent or null, or throws when it is required. A
    // string comes back as is, and a 64-bit integer comes back as its decimal text, so an id
    // written as 110000 reads as "110000". Any other type throws.
    std::string Text(const char* key, const std::string& fallback = "", bool required = false) {
        const Json::Value& v = m_value[key];
        if (v.isNull()) {
            if (required)
                Fail(m_where, std::string("missing \"") + key + "\"");
            return fallback;
        }
        if (v.isString())
            return v.asString();
        if (v.isInt64())
            return std::to_string(v.asInt64());
        Fail(m_where, std::string("\"") + key + "\" must be a text");
    }

    // Accepts only JSON integers that fit an int; a fraction, a text or a larger number throws,
    // while an absent or null member gives the fallback unless required.
    int Int(const char* key, int fallback = 0, bool required = false) {
        const Json::Value& v = m_value[key];
        if (v.isNull()) {
            if (required)
                Fail(m_where, std::string("missing \"") + key + "\"");
            return fallback;
        }
        if (!v.isInt())
            Fail(m_where, std::string("\"") + key + "\" must be an integer");
        return v.asInt();
    }

    // Has no required flag, so an absent member always yields the fallback.
    bool Bool(const char* key, bool fallback = false) {
        const Json::Value& v = m_value[key];
        if (v.isNull())
            return fallback;
        if (!v.isBool())
            Fail(m_where, std::string("\"") + key + "\" must be true or false");
        return v.asBool();
    }

    // An absent member gives an empty vector; every item must be a string, and the first one that
    // is not throws.
    std::vector<std::string> Texts(const char* key) {
        std::vector<std::string> out;
        const Json::Value& v = m_value[key];
        if (v.isNull())
            return out;
        if (!v.isArray())
            Fail(m_where, std::string("\"") + key + "\" must be an array");
        for (const Json::Value& item : v) {
            if (!item.isString())
                Fail(m_where, std::string("\"") + key + "\" must hold texts");
            out.push_back(item.asString());
        }
        return out;
    }

private:
    const Json::Value& m_value;
    std::string m_where;
};

// An absent list yields a shared static empty array, so the callers' loops run zero times; a
// present member that is not an array fails, with the list's key as the location.
const Json::Value& List(const Json::Value& root, const char* key) {
    static const Json::Value kEmpty(Json::arrayValue);
    const Json::Value& v = root[key];
    if (v.isNull())
        return kEmpty;
    if (!v.isArray())
        Fail(key, "must be an array");
    return v;
}

// An object member, or an empty object when it is absent.
const Json::Value& Section(const Json::Value& root, const char* key) {
    // A present member that is not an object is not rejected here; it fails in Entry's constructor
    // instead, with the section's name as the location.
    static const Json::Value kEmpty(Json::objectValue);
    const Json::Value& v = root[key];
    return v.isNull() ? kEmpty : v;
}

// Builds the error location for one list entry, e.g. Where("nodes", 3) gives "nodes[3]".
std::string Where(const char* list, Json::ArrayIndex i) {
    return std::string(list) + "[" + std::to_string(i) + "]";
}

// Besides member types, this requires a non-empty username, an expire_time in the service time
// form, and a colon in every route. An account without expire_time gets a far-future default.
Account ReadAccount(const Json::Value& v, const std::string& where) {
    Entry e(v, where);
    Account a;
    a.id = e.Int("id", 0, true);
    a.username = e.Text("username", "", true);
    a.password = e.Text("password", "", true);
    a.phone = e.Text("phone");
    a.expire_time = e.Text("expire_time", "2099-12-31 23:59:59");
    a.routes = e.Texts("routes");
    a.max_online = e.Int("max_online", 1);
    a.disabled = e.Bool("disabled");
    a.client_ip = e.Text("client_ip");
    // The required flag only rejects a missing member; an empty string still passes Text, so "" is
    // caught here.
    if (a.username.empty())
        Fail(where, "empty \"username\"");
    // The parsed time is discarded; only the form of expire_time is checked.
    std::time_t expiry = 0;
    if (!ParseServiceTime(a.expire_time, &expiry))
        Fail(where, "\"expire_time\" must be YYYY-MM-DD hh:mm:ss");
    // Only the presence of a colon is checked, so any text with a ':' in it is accepted as a
    // route.
    for (const std::string& route : a.routes) {
        if (route.find(':') == std::string::npos)
            Fail(where, "route \"" + route + "\" is not ip:mask");
    }
    return a;
}

// Whether a city's parent exists and is a province is checked later in CheckConsistent, once all
// areas are read, since a city may come before its province in the list.
Area ReadArea(const Json::Value& v, const std::string& where) {
    Entry e(v, where);
    Area a;
    a.id = e.Text("id", "", true);
    a.parent_id = e.Text("parent_id", "0");
    a.name = e.Text("name", "", true);
    a.level = e.Int("level", 1);
    if (a.level != 1 && a.level != 2)
        Fail(where, "\"level\" must be 1 or 2");
    return a;
}

Node ReadNode(const Json::Value& v, const std::string& where) {
    Entry e(v, where);
    Node n;
    n.id = e.Int("id", 0, true);
    n.area_id = e.Text("area_id", "", true);
    n.server_name = e.Text("server_name", "", true);
    n.online = e.Int("online");
    n.server_ip = e.Text("server_ip", "", true);
    // ping_ip falls back to server_ip, so server_ip must be read first; a node without ping_ip
    // ends up with both equal.
    n.ping_ip = e.Text("ping_ip", n.server_ip);
    n.server_memo = e.Text("server_memo");
    n.is_run = e.Int("is_run", 1);
    n.level = e.Int("level");
    n.max_online = e.Int("max_online", 100);
    n.device_type = e.Text("device_type", "PC");
    n.vp = e.Text("vp");
    n.vn = e.Text("vn");
    n.server_type = e.Int("server_type");
    n.support = e.Text("support");
    n.l2tp_key = e.Text("l2tp_key");
    n.server_user = e.Text("server_user", "1/2/3");
    n.is_recommend = e.Int("is_recommend");
    return n;
}

Product ReadProduct(const Json::Value& v, const std::string& where) {
    Entry e(v, where);
    Product p;
    p.id = e.Int("id", 0, true);
    p.title = e.Text("title", "", true);
    p.duration = e.Int("duration");
    p.duration_type = e.Text("duration_type");
    p.price = e.Text("price");
    // Both payment prices fall back to the plain price read just above, so that line must stay
    // first.
    p.alipay_price = e.Text("alipay_price", p.price);
    p.wechat_price = e.Text("wechat_price", p.price);
    p.alipay_description = e.Text("alipay_description");
    p.wechat_description = e.Text("wechat_description");
    p.type = e.Int("type");
    p.platform = e.Int("platform");
    p.max_online = e.Int("max_online", 1);
    return p;
}

Notice ReadNotice(const Json::Value& v, const std::string& where) {
    Entry e(v, where);
    Notice n;
    n.id = e.Int("id", 0, true);
    n.title = e.Text("title");
    n.start_at = e.Text("start_at");
    n.end_at = e.Text("end_at");
    n.content = e.Text("content");
    n.url = e.Text("url");
    n.num = e.Int("num");
    return n;
}

Order ReadOrder(const Json::Value& v, const std::string& where) {
    Entry e(v, where);
    Order o;
    o.id = e.Int("id", 0, true);
    o.username = e.Text("username", "", true);
    o.product_id = e.Int("product_id", 0, true);
    o.trade_no = e.Text("trade_no", "", true);
    o.create_time = e.Text("create_time");
    o.total_amount = e.Text("total_amount");
    o.status = e.Text("status", "0");
    return o;
}

Coupon ReadCoupon(const Json::Value& v, const std::string& where) {
    Entry e(v, where);
    Coupon c;
    c.code = e.Text("code", "", true);
    c.amount = e.Int("amount", 0, true);
    c.product_id = e.Int("product_id");
    c.used = e.Bool("used");
    c.expired = e.Bool("expired");
    return c;
}

PayCard ReadPayCard(const Json::Value& v, const std::string& where) {
    Entry e(v, where);
    PayCard c;
    c.sn_pass = e.Text("sn_pass", "", true);
    c.days = e.Int("days", 30);
    c.used = e.Bool("used");
    // days defaults to 30, while zero or a negative count is rejected, so every card adds at least
    // one day.
    if (c.days <= 0)
        Fail(where, "\"days\" must be positive");
    return c;
}

// Inserts each item's key into a std::set and reports the first key already present; two accounts
// with id 7 give "data set: accounts: duplicate id 7". The key type must be ordered and writable
// to a stream.
template <typename T, typename Key>
void CheckUnique(const std::vector<T>& items, Key key, const char* list, const char* what) {
    std::set<decltype(key(items.front()))> seen;
    for (const T& item : items) {
        if (!seen.insert(key(item)).second) {
            std::ostringstream os;
            os << "duplicate " << what << " " << key(item);
            Fail(list, os.str());
        }
    }
}

// Runs the uniqueness checks first and then the reference checks. The Find methods return the
// first match, so uniqueness makes each lookup below unambiguous. A city needs a province as
// parent, a node must name a city, a coupon's product must exist unless it is 0, and an order must
// name an existing account and product.
void CheckConsistent(const DataSet& d) {
    if (!d.accounts.empty()) {
        CheckUnique(
            d.accounts, [](const Account& a) { return a.id; }, "accounts", "id");
        CheckUnique(
            d.accounts, [](const Account& a) { return a.username; }, "accounts", "username");
    }
    if (!d.areas.empty())
        CheckUnique(
            d.areas, [](const Area& a) { return a.id; }, "areas", "id");
    if (!d.nodes.empty())
        CheckUnique(
            d.nodes, [](const Node& n) { return n.id; }, "nodes", "id");
    if (!d.products.empty())
        CheckUnique(
            d.products, [](const Product& p) { return p.id; }, "products", "id");
    if (!d.notices.empty())
        CheckUnique(
            d.notices, [](const Notice& n) { return n.id; }, "notices", "id");
    if (!d.orders.empty()) {
        CheckUnique(
            d.orders, [](const Order& o) { return o.id; }, "orders", "id");
        CheckUnique(
            d.orders, [](const Order& o) { return o.trade_no; }, "orders", "trade_no");
    }

    for (const Area& a : d.areas) {
        if (a.level == 2) {
            const Area* parent = d.FindArea(a.parent_id);
            if (!parent || parent->level != 1)
                Fail("area " + a.id, "parent_id " + a.parent_id + " is not a province");
        }
    }
    if (!d.coupons.empty())
        CheckUnique(
            d.coupons, [](const Coupon& c) { return c.code; }, "coupons", "code");
    if (!d.pay_cards.empty())
        CheckUnique(
            d.pay_cards, [](const PayCard& c) { return c.sn_pass; }, "pay_cards", "sn_pass");
    for (const Coupon& c : d.coupons) {
        // A product_id of 0 is skipped because it marks a coupon valid for any product.
        if (c.product_id != 0 && !d.FindProduct(c.product_id))
            Fail("coupon " + c.code, "no product " + std::to_string(c.product_id));
    }
    for (const Node& n : d.nodes) {
        const Area* area = d.FindArea(n.area_id);
        if (!area || area->level != 2)
            Fail("node " + std::to_string(n.id), "area_id " + n.area_id + " is not a city");
    }
    for (const Order& o : d.orders) {
        if (!d.FindAccount(o.username))
            Fail("order " + std::to_string(o.id), "no account \"" + o.username + "\"");
        if (!d.FindProduct(o.product_id))
            Fail("order " + std::to_string(o.id), "no product " + std::to_string(o.product_id));
    }
}

}  // namespace

// Each Find method scans its vector linearly and returns a pointer into it, or nullptr; adding or
// removing entries in that vector can invalidate the pointer.
const Account* DataSet::FindAccount(const std::string& username) const {
    for (const Account& a : accounts) {
        if (a.username == username)
            return &a;
    }
    return nullptr;
}

Account* DataSet::FindAccount(const std::string& username) {
    for (Account& a : accounts) {
        if (a.username == username)
            return &a;
    }
    return nullptr;
}

// An empty phone returns nullptr at once, so accounts that have no phone never match an empty
// query.
Account* DataSet::FindAccountByPhone(const std::string& phone) {
    if (phone.empty())
        return nullptr;
    for (Account& a : accounts) {
        if (a.phone == phone)
            return &a;
    }
    return nullptr;
}

const Node* DataSet::FindNode(int id) const {
    for (const Node& n : nodes) {
        if (n.id == id)
            return &n;
    }
    return nullptr;
}

Order* DataSet::FindOrder(const std::string& tradeNo) {
    for (Order& o : orders) {
        if (o.trade_no == tradeNo)
            return &o;
    }
    return nullptr;
}

const Area* DataSet::FindArea(const std::string& id) const {
    for (const Area& a : areas) {
        if (a.id == id)
            return &a;
    }
    return nullptr;
}

const Product* DataSet::FindProduct(int id) const {
    for (const Product& p : products) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

DataSet DataSet::FromJson(const std::string& text) {
    // FromJsonAsIs throws for a malformed entry before the consistency checks run, so
    // CheckConsistent only sees entries whose members passed their own checks.
    DataSet d = FromJsonAsIs(text);
    CheckConsistent(d);
    return d;
}

DataSet DataSet::FromJsonAsIs(const std::string& text) {
    Json::CharReaderBuilder builder;
    // With comments not collected, the parser does not attach comment text to the values it
    // builds.
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // The parser's own error text becomes the message, under the location "JSON".
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
        Fail("JSON", errors);
    if (!root.isObject())
        Fail("JSON", "the root must be an object");

    DataSet d;
    {
        // An absent section reads as an empty object, so all defaults apply; with no "service"
        // member, node_page_size is 20.
        Entry service(Section(root, "service"), "service");
        d.min_app_version = service.Text("min_app_version");
        d.node_page_size = service.Int("node_page_size", 20);
        if (d.node_page_size <= 0)
            Fail("service", "\"node_page_size\" must be positive");
    }
    {
        Entry page(Section(root, "public_ip"), "public_ip");
        d.public_ip.ip = page.Text("ip");
        d.public_ip.location = page.Text("location");
    }
    // The lists are read in this fixed order, and the first bad entry stops the load with that
    // entry's location.
    const Json::Value& accounts = List(root, "accounts");
    for (Json::ArrayIndex i = 0; i < accounts.size(); ++i)
        d.accounts.push_back(ReadAccount(accounts[i], Where("accounts", i)));
    const Json::Value& areas = List(root, "areas");
    for (Json::ArrayIndex i = 0; i < areas.size(); ++i)
        d.areas.push_back(ReadArea(areas[i], Where("areas", i)));
    const Json::Value& nodes = List(root, "nodes");
    for (Json::ArrayIndex i = 0; i < nodes.size(); ++i)
        d.nodes.push_back(ReadNode(nodes[i], Where("nodes", i)));
    const Json::Value& products = List(root, "products");
    for (Json::ArrayIndex i = 0; i < products.size(); ++i)
        d.products.push_back(ReadProduct(products[i], Where("products", i)));
    const Json::Value& notices = List(root, "notices");
    for (Json::ArrayIndex i = 0; i < notices.size(); ++i)
        d.notices.push_back(ReadNotice(notices[i], Where("notices", i)));
    const Json::Value& orders = List(root, "orders");
    for (Json::ArrayIndex i = 0; i < orders.size(); ++i)
        d.orders.push_back(ReadOrder(orders[i], Where("orders", i)));
    const Json::Value& coupons = List(root, "coupons");
    for (Json::ArrayIndex i = 0; i < coupons.size(); ++i)
        d.coupons.push_back(ReadCoupon(coupons[i], Where("coupons", i)));
    const Json::Value& cards = List(root, "pay_cards");
    for (Json::ArrayIndex i = 0; i < cards.size(); ++i)
        d.pay_cards.push_back(ReadPayCard(cards[i], Where("pay_cards", i)));
    return d;
}

DataSet DataSet::Load(const std::string& path) {
    // Binary mode passes the file's bytes to the parser unchanged, and rdbuf copies the whole file
    // into the string.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("data set: cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return FromJson(text.str());
}

// The trailing %c catches extra text: "2099-12-31 23:59:59" fills 6 fields and passes, while
// "2099-12-31 23:59:59Z" fills 7 and any shorter form fills fewer, so both fail. The ranges are
// checked on the written values; the year is then offset by 1900 and the month made 0-based.
// tm_isdst -1 lets mktime decide daylight saving for local time, and a result of -1 counts as
// failure.
bool ParseServiceTime(const std::string& text, std::time_t* out) {
    std::tm tm{};
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &tail) != 6)
        return false;
    if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
        tm.tm_min > 59 || tm.tm_sec > 60)
        return false;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1))
        return false;
    *out = t;
    return true;
}

int CompareVersions(const std::string& a, const std::string& b) {
    std::istringstream sa(a);
    std::istringstream sb(b);
    for (;;) {
        std::string pa;
        std::string pb;
        const bool ha = static_cast<bool>(std::getline(sa, pa, '.'));
        const bool hb = static_cast<bool>(std::getline(sb, pb, '.'));
        if (!ha && !hb)
            return 0;
        const long na = pa.empty() ? 0 : std::strtol(pa.c_str(), nullptr, 10);
        const long nb = pb.empty() ? 0 : std::strtol(pb.c_str(), nullptr, 10);
        if (na != nb)
            return na < nb ? -1 : 1;
    }
}

}  // namespace devserver
