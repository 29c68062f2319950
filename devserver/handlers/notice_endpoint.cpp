// /api/notice/notice: the notice in force (the one with the highest id whose period holds
// now), or code 200 without "data" when none is.
#include <json/json.h>

#include <ctime>

#include "devserver/handlers/endpoints.h"
#include "devserver/handlers/handler_support.h"

namespace devserver {
namespace {

// Both bounds are inclusive; a notice whose start or end text does not parse is never in force.
bool InForce(const Notice& notice, std::time_t now) {
    std::time_t start = 0;
    std::time_t end = 0;
    return ParseServiceTime(notice.start_at, &start) && ParseServiceTime(notice.end_at, &end) &&
           start <= now && now <= end;
}

// Scans every notice and keeps the highest id among those in force; because the comparison is
// strict, of two notices with the same id the earlier one in the list is kept.
HttpReply CurrentNotice(const HttpRequest& request, const ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    if (!SessionFor(form, state))
        return NotLoggedIn();
    const std::time_t now = std::time(nullptr);
    // current points into this local copy of the data, so it stays valid until the reply is built.
    const DataSet data = state.Data();
    const Notice* current = nullptr;
    for (const Notice& notice : data.notices) {
        if (InForce(notice, now) && (!current || notice.id > current->id))
            current = &notice;
    }
    if (!current)
        return ServiceReply(200, "暂无公告");
    Json::Value body(Json::objectValue);
    body["id"] = current->id;
    body["title"] = current->title;
    body["start_at"] = current->start_at;
    body["end_at"] = current->end_at;
    body["content"] = current->content;
    body["url"] = current->url;
    body["num"] = current->num;
    return ServiceReply(200, "获取成功", body);
}

}  // namespace

void RegisterNoticeEndpoint(Router& router, ServiceState& state) {
    router.Add("POST", kPathNotice,
               [&state](const HttpRequest& r) { return CurrentNotice(r, state); });
}

}  // namespace devserver
