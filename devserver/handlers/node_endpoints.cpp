// /api/areas/areas-list and /api/server/dynamic-server: the provinces and cities, and the
// nodes of one area, page by page, with their addresses and credentials scrambled.
//   - areas: every area as {ID, ParentId, NAME, LevelType} (texts), in data-set order;
//   - nodes: province_id, city_id and page (scrambled). The province "全部线路" (or an empty
//     id) takes every node; a city id of "0" or "" every node of the province. "count" goes
//     out as text, the page numbers as numbers; a page past the end has no servers.
#include <json/json.h>

#include <algorithm>
#include <cstdlib>

#include "devserver/handlers/endpoints.h"
#include "devserver/handlers/handler_support.h"

namespace devserver {
namespace {

constexpr char kAllLines[] = "全部线路";

HttpReply AreasList(const HttpRequest& request, const ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    if (!SessionFor(form, state))
        return NotLoggedIn();
    Json::Value list(Json::arrayValue);
    for (const Area& area : state.Data().areas) {
        Json::Value item(Json::objectValue);
        item["ID"] = area.id;
        item["ParentId"] = area.parent_id;
        item["NAME"] = area.name;
        item["LevelType"] = std::to_string(area.level);
        list.append(item);
    }
    return ServiceReply(200, "获取成功", list);
}

bool InArea(const DataSet& data, const Node& node, const std::string& provinceId,
            const std::string& cityId) {
    const Area* province = data.FindArea(provinceId);
    if (provinceId.empty() || (province && province->name == kAllLines))
        return true;
    if (!province)
        return false;
    const Area* city = data.FindArea(node.area_id);
    if (!city || city->parent_id != provinceId)
        return false;
    return cityId.empty() || cityId == "0" || cityId == node.area_id;
}

Json::Value NodeJson(const Node& node, const FieldCodec& codec) {
    Json::Value item(Json::objectValue);
    item["id"] = node.id;
    item["area_id"] = node.area_id;
    item["server_name"] = node.server_name;
    item["online"] = node.online;
    item["server_ip"] = codec.Encode(node.server_ip);
    item["ping_ip"] = codec.Encode(node.ping_ip);
    item["server_memo"] = node.server_memo;
    item["is_run"] = node.is_run;
    item["level"] = node.level;
    item["max_online"] = node.max_online;
    item["device_type"] = codec.Encode(node.device_type);
    item["vp"] = codec.Encode(node.vp);
    item["vn"] = codec.Encode(node.vn);
    item["server_type"] = std::to_string(node.server_type);
    item["support"] = codec.Encode(node.support);
    item["l2tp_key"] = codec.Encode(node.l2tp_key);
    item["server_user"] = node.server_user;
    item["is_recommend"] = std::to_string(node.is_recommend);
    return item;
}

HttpReply DynamicServer(const HttpRequest& request, const ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    if (!SessionFor(form, state))
        return NotLoggedIn();
    std::vector<std::string> values;
    if (!form.AllScrambled({"device_type", "province_id", "city_id", "page"}, &values))
        return BadRequest();
    const std::string& provinceId = values[1];
    const std::string& cityId = values[2];
    const int page = std::max(1, std::atoi(values[3].c_str()));

    const DataSet data = state.Data();
    std::vector<const Node*> nodes;
    for (const Node& node : data.nodes) {
        if (InArea(data, node, provinceId, cityId))
            nodes.push_back(&node);
    }
    const int size = data.node_page_size;
    const int count = static_cast<int>(nodes.size());
    const int pages = std::max(1, (count + size - 1) / size);

    Json::Value servers(Json::arrayValue);
    for (int i = (page - 1) * size; i < count && i < page * size; ++i)
        servers.append(NodeJson(*nodes[static_cast<size_t>(i)], state.Codec()));
    Json::Value body(Json::objectValue);
    body["count"] = std::to_string(count);
    body["pages"] = pages;
    body["page_size"] = size;
    body["current_page"] = page;
    body["servers"] = servers;
    return ServiceReply(200, "获取成功", body);
}

}  // namespace

void RegisterNodeEndpoints(Router& router, ServiceState& state) {
    router.Add("POST", kPathAreasList,
               [&state](const HttpRequest& r) { return AreasList(r, state); });
    router.Add("POST", kPathDynamicServer,
               [&state](const HttpRequest& r) { return DynamicServer(r, state); });
}

}  // namespace devserver
