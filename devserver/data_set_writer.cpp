// DataSet::ToJson: every member written, so that FromJson reads back the same set (no default
// of the reader fills a member that was empty here).
#include <json/json.h>

#include <memory>
#include <sstream>

#include "devserver/data_set.h"
#include "devserver/product_json.h"

namespace devserver {
namespace {

// Keeps the items' order; an empty vector is written as [] rather than left out.
Json::Value Texts(const std::vector<std::string>& texts) {
    Json::Value out(Json::arrayValue);
    for (const std::string& text : texts)
        out.append(text);
    return out;
}

// Each Write overload sets every member under the same key its Read function looks up, including
// members left at their defaults.
Json::Value Write(const Account& a) {
    Json::Value v(Json::objectValue);
    v["id"] = a.id;
    v["username"] = a.username;
    v["password"] = a.password;
    v["phone"] = a.phone;
    v["expire_time"] = a.expire_time;
    v["routes"] = Texts(a.routes);
    v["max_online"] = a.max_online;
    v["disabled"] = a.disabled;
    v["client_ip"] = a.client_ip;
    return v;
}

Json::Value Write(const Area& a) {
    Json::Value v(Json::objectValue);
    v["id"] = a.id;
    v["parent_id"] = a.parent_id;
    v["name"] = a.name;
    v["level"] = a.level;
    return v;
}

Json::Value Write(const Node& n) {
    Json::Value v(Json::objectValue);
    v["id"] = n.id;
    v["area_id"] = n.area_id;
    v["server_name"] = n.server_name;
    v["online"] = n.online;
    v["server_ip"] = n.server_ip;
    v["ping_ip"] = n.ping_ip;
    v["server_memo"] = n.server_memo;
    v["is_run"] = n.is_run;
    v["level"] = n.level;
    v["max_online"] = n.max_online;
    v["device_type"] = n.device_type;
    v["vp"] = n.vp;
    v["vn"] = n.vn;
    v["server_type"] = n.server_type;
    v["support"] = n.support;
    v["l2tp_key"] = n.l2tp_key;
    v["server_user"] = n.server_user;
    v["is_recommend"] = n.is_recommend;
    return v;
}

// Products go through ProductJson, so the data file and every other caller of ProductJson share
// one layout.
Json::Value Write(const Product& p) {
    return ProductJson(p);
}

Json::Value Write(const Notice& n) {
    Json::Value v(Json::objectValue);
    v["id"] = n.id;
    v["title"] = n.title;
    v["start_at"] = n.start_at;
    v["end_at"] = n.end_at;
    v["content"] = n.content;
    v["url"] = n.url;
    v["num"] = n.num;
    return v;
}

Json::Value Write(const Order& o) {
    Json::Value v(Json::objectValue);
    v["id"] = o.id;
    v["username"] = o.username;
    v["product_id"] = o.product_id;
    v["trade_no"] = o.trade_no;
    v["create_time"] = o.create_time;
    v["total_amount"] = o.total_amount;
    v["status"] = o.status;
    return v;
}

Json::Value Write(const Coupon& c) {
    Json::Value v(Json::objectValue);
    v["code"] = c.code;
    v["amount"] = c.amount;
    v["product_id"] = c.product_id;
    v["used"] = c.used;
    v["expired"] = c.expired;
    return v;
}

Json::Value Write(const PayCard& c) {
    Json::Value v(Json::objectValue);
    v["sn_pass"] = c.sn_pass;
    v["days"] = c.days;
    v["used"] = c.used;
    return v;
}

// Overload resolution on T picks the matching Write above, so List(nodes) calls Write(const Node&)
// once per node, in vector order.
template <typename T>
Json::Value List(const std::vector<T>& items) {
    Json::Value out(Json::arrayValue);
    for (const T& item : items)
        out.append(Write(item));
    return out;
}

}  // namespace

// Writes all twelve members; alipay_price and wechat_price are written even when they equal price,
// so the reader's fallback to price never applies to them.
Json::Value ProductJson(const Product& p) {
    Json::Value v(Json::objectValue);
    v["id"] = p.id;
    v["title"] = p.title;
    v["duration"] = p.duration;
    v["duration_type"] = p.duration_type;
    v["price"] = p.price;
    v["alipay_price"] = p.alipay_price;
    v["wechat_price"] = p.wechat_price;
    v["alipay_description"] = p.alipay_description;
    v["wechat_description"] = p.wechat_description;
    v["type"] = p.type;
    v["platform"] = p.platform;
    v["max_online"] = p.max_online;
    return v;
}

std::string DataSet::ToJson() const {
    Json::Value root(Json::objectValue);
    // operator[] creates the "service" and "public_ip" objects on first use, so no explicit object
    // construction is needed.
    root["service"]["min_app_version"] = min_app_version;
    root["service"]["node_page_size"] = node_page_size;
    root["public_ip"]["ip"] = public_ip.ip;
    root["public_ip"]["location"] = public_ip.location;
    root["accounts"] = List(accounts);
    root["areas"] = List(areas);
    root["nodes"] = List(nodes);
    root["products"] = List(products);
    root["notices"] = List(notices);
    root["orders"] = List(orders);
    root["coupons"] = List(coupons);
    root["pay_cards"] = List(pay_cards);
    Json::StreamWriterBuilder builder;
    // An empty indentation makes the writer produce compact output with no line breaks.
    builder["indentation"] = "";
    return Json::writeString(builder, root);
}

}  // namespace devserver
