// The parsers of the product, order and area lists.
#include "service/reply_frame.h"
#include "service/reply_parsers.h"
#include "service/reply_values.h"

namespace {

// Returns an empty text when the member is absent or null, since JsonPresent gives no pointer
// then.
SOUI::SStringW Text(const Json::Value& object, const char* key) {
    const Json::Value* v = JsonPresent(object, key);
    return v ? ReplyTextW(*v) : SOUI::SStringW();
}

// Maps platform numbers 0 to 4 to their fixed display texts; any other number, negative ones
// included, gives an empty text.
const wchar_t* PlatformText(int platform) {
    switch (platform) {
        case 0:
            return L"全平台通用";
        case 1:
            return L"支持Android使用";
        case 2:
            return L"支持IOS使用";
        case 3:
            return L"支持MAC使用";
        case 4:
            return L"支持windows使用";
        default:
            return L"";
    }
}

// A present description is wrapped in parentheses, e.g. "fast" becomes "(fast)"; an absent or null
// one gives an empty text rather than "()".
SOUI::SStringW Description(const Json::Value& product, const char* key) {
    const Json::Value* v = JsonPresent(product, key);
    if (!v)
        return SOUI::SStringW();
    SOUI::SStringW text;
    text.Format(L"(%s)", ReplyTextW(*v).c_str());
    return text;
}

ProductInfo ReadProduct(const Json::Value& p) {
    ProductInfo info;
    info.id = Text(p, "id");
    info.title = Text(p, "title");
    info.duration = Text(p, "duration");
    info.duration_type = Text(p, "duration_type");
    info.price = Text(p, "price");
    info.alipay_price = Text(p, "alipay_price");
    info.wechat_price = Text(p, "wechat_price");
    info.alipay_description = Description(p, "alipay_description");
    info.wechat_description = Description(p, "wechat_description");
    // An absent or null type reads as "0".
    info.type = JsonPresent(p, "type") ? Text(p, "type") : SOUI::SStringW(L"0");
    const Json::Value* platform = JsonPresent(p, "platform");
    // An absent platform counts as 0, so it gets the text for 0.
    info.platform = PlatformText(platform ? ReplyInt(*platform) : 0);
    const Json::Value* maxOnline = JsonPresent(p, "max_online");
    // An absent max_online counts as 1; a value of 3 puts 3 into the text.
    info.max_online.Format(L"支持%d个终端在线", maxOnline ? ReplyInt(*maxOnline) : 1);
    return info;
}

OrderInfo ReadOrder(const Json::Value& o) {
    OrderInfo info;
    // An absent id leaves the record's default.
    if (const Json::Value* id = JsonPresent(o, "id"))
        info.id = ReplyTextToInt(*id);
    info.trade_no = Text(o, "trade_no");
    info.create_time = Text(o, "create_time");
    info.status = Text(o, "status");
    info.total_amount = Text(o, "total_amount");
    return info;
}

AreaInfo ReadArea(const Json::Value& a) {
    AreaInfo info;
    info.ID = Text(a, "ID");
    info.ParentId = Text(a, "ParentId");
    info.NAME = Text(a, "NAME");
    info.LevelType = Text(a, "LevelType");
    return info;
}

}  // namespace

bool ParseProductsReply(const std::string& reply, SOUI::SStringW& msg,
                        std::vector<ProductInfo>& products) {
    // The list is cleared first, so every false return leaves it empty.
    products.clear();
    ReplyFrame frame;
    if (!ReadReplyFrame(reply, frame))
        return false;
    const Json::Value& data = frame.Data();
    // A successful reply whose data is not an array of objects is refused before msg is set.
    if (frame.Ok() && frame.HasData() && !IsArrayOfObjects(data))
        return false;
    frame.PutMessage(msg);
    // A failed reply still hands its message to msg before returning false.
    if (!frame.Ok() || !frame.HasData())
        return false;
    products.reserve(data.size());
    for (const Json::Value& product : data)
        products.push_back(ReadProduct(product));
    return true;
}

bool ParseOrderListReply(const std::string& reply, SOUI::SStringW& msg, int& count,
                         std::vector<OrderInfo>& unpaidOrders, std::vector<OrderInfo>& paidOrders,
                         std::vector<OrderInfo>& allOrders) {
    unpaidOrders.clear();
    paidOrders.clear();
    allOrders.clear();
    ReplyFrame frame;
    if (!ReadReplyFrame(reply, frame))
        return false;
    const Json::Value& data = frame.Data();
    const Json::Value& list = JsonMember(data, "order_list");
    // For a successful reply with data, data must be an object, and order_list, when present, must
    // be an array of objects.
    if (frame.Ok() && frame.HasData() &&
        (!data.isObject() || (!list.isNull() && !IsArrayOfObjects(list))))
        return false;
    frame.PutMessage(msg);
    if (!frame.Ok() || !frame.HasData())
        return false;
    // A data object without order_list succeeds with empty lists, and count is not touched.
    if (list.isNull())
        return true;
    count = static_cast<int>(list.size());
    for (const Json::Value& entry : list) {
        const OrderInfo order = ReadOrder(entry);
        // Status "0" or "2" counts as unpaid and "1" as paid; any other status lands only in
        // allOrders, which receives every order.
        if (order.status == L"0" || order.status == L"2")
            unpaidOrders.push_back(order);
        else if (order.status == L"1")
            paidOrders.push_back(order);
        allOrders.push_back(order);
    }
    return true;
}

bool ParseAreasReply(const std::string& reply, SOUI::SStringW& msg,
                     std::vector<AreaInfo>& provinces, std::vector<AreaInfo>& cities) {
    provinces.clear();
    cities.clear();
    ReplyFrame frame;
    if (!ReadReplyFrame(reply, frame))
        return false;
    const Json::Value& data = frame.Data();
    if (frame.Ok() && frame.HasData() && !IsArrayOfObjects(data))
        return false;
    frame.PutMessage(msg);
    // Unlike the other parsers, a successful reply without data returns true; the loop then meets
    // no elements.
    if (!frame.Ok())
        return false;
    for (const Json::Value& element : data) {
        const AreaInfo area = ReadArea(element);
        // LevelType is compared ignoring case: "1" is a province, "2" a city, and any other level
        // is dropped.
        if (area.LevelType.CompareNoCase(L"1") == 0) {
            provinces.push_back(area);
            // The province with the all-lines name also adds a city entry (ID "0", ParentId "0",
            // level "2") at that point, ahead of the cities that follow it.
            if (area.NAME == L"全部线路")
                cities.push_back(AreaInfo{L"0", L"0", L"全部线路", L"2"});
        } else if (area.LevelType.CompareNoCase(L"2") == 0) {
            cities.push_back(area);
        }
    }
    return true;
}
