// A holder for the notices of a notice feed, with a small feed reader: fetchers that post to
// a given address and parse the JSON reply, a parser of one JSON notice object, and a reader
// of one notice from an XML element.
//
//   NoticeReply feed;
//   if (const NoticeInfo* first = feed.FetchNoticeList(address, body)) { ... }
//   else { feed.msg (transport error + " noticeurl"), feed.code (124) }
//
// Replies are read from their UTF-8 bytes with the one JSON reading helper; only "code" 1 is
// success, 203 is the service refusing the token, a reply without "code" is a refusal. A reply
// of the wrong shape, with wrong member types or a date that does not parse is a failed parse
// and changes no notice.
#pragma once

#include <string>

#include <pugixml.hpp>

#include "kit/sstring.h"
#include "service/notice_info.h"

struct NoticeReply {
    SOUI::SStringW msg;  // error text of the last failed fetch
    int code = 0;        // 124 after a failed fetch
    NoticeInfo current;
    NoticeInfo notices[3];

    // Posts the body to the address (WinHttpPost: no error report) and parses the reply into
    // `notices` (list) or `current`. The notices whatever the parse gave, or null when the
    // request failed.
    NoticeInfo* FetchNoticeList(SOUI::SStringW address, std::string body);
    NoticeInfo* FetchNotice(SOUI::SStringW address, std::string body);

    // {"code": 1, "msg", "data": [notice, ...]}: element i of "data" fills notices[i] (the
    // first three only). True on success.
    bool ParseNoticeList(std::string reply);
    // {"code": 1, "msg", "data": notice}: fills `current`. True on success.
    bool ParseNotice(std::string reply);

    // One notice object whose values are all strings fills notices[index]. Anything that does
    // not parse, and an index outside 0 to 2, leaves the notices unchanged. Always 1.
    int ParseNoticeAt(std::string json, int index);

    // Reads the children "id", "starttime", "endtime", "content", "notype", "url", "num" and
    // "title" of a notice element into `current` (each search continues after the previous
    // child found; an empty or unreadable time keeps the previous value). Always 1.
    int ReadNoticeXml(const pugi::xml_node& element);
};
