// The list records the reply parsers fill: plans of the product list, orders of the pay
// records, and the provinces and cities of the areas list. Plain values: a new record has
// empty texts (and OrderInfo::id 0).
#pragma once

#include "kit/sstring.h"

// One plan of "/api/product/products".
struct ProductInfo {
    SOUI::SStringW id;
    SOUI::SStringW title;
    SOUI::SStringW duration;
    SOUI::SStringW duration_type;
    SOUI::SStringW price;
    SOUI::SStringW alipay_price;
    SOUI::SStringW wechat_price;
    SOUI::SStringW alipay_description;  // "(" + text + ")"; empty when the reply has none
    SOUI::SStringW wechat_description;  // the same
    SOUI::SStringW type;                // "0" when the reply has none
    SOUI::SStringW platform;            // display text of the platform number
    SOUI::SStringW max_online;          // "支持%d个终端在线"
};

// One order of "/api/order/order-list".
struct OrderInfo {
    int id = 0;
    SOUI::SStringW trade_no;
    SOUI::SStringW create_time;
    SOUI::SStringW total_amount;
    SOUI::SStringW status;  // "0" or "2" unpaid, "1" paid
};

// One province (LevelType "1") or city (LevelType "2") of "/api/areas/areas-list"; a city's
// ParentId is its province's ID.
struct AreaInfo {
    SOUI::SStringW ID;
    SOUI::SStringW ParentId;
    SOUI::SStringW NAME;
    SOUI::SStringW LevelType;
};
