/*
 * Builds the control site. The constructor registers every POST on m_router, each wrapped so the
 * body is parsed as JSON, handed to an action, and the result sent back as JSON, with any
 * std::exception turned into a 400 text reply. Start creates an io_context held open by a work
 * guard, binds a listener on an ephemeral port and runs the context on one thread; Stop tears
 * these down in reverse order. Byte fields leave through ToHex and arrive through FromHex.
 */
#include "devserver/control_site.h"

#include <json/json.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <optional>
#include <stdexcept>

#include "devserver/control_push.h"
#include "devserver/data_set.h"
#include "devserver/hex_bytes.h"
#include "devserver/http_listener.h"
#include "devserver/server.h"

namespace devserver {
namespace {

// A type for the site's own field and parse errors; the route wrapper catches every
// std::exception, so these and std::invalid_argument alike become 400 replies.
struct BadControlRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Json::Value ParseBody(const HttpRequest& request) {
    // An empty body counts as an empty object, so posts without fields need no body. Anything else
    // must parse as a JSON object, so an array or a bare number is rejected too.
    Json::Value value(Json::objectValue);
    if (request.body.empty())
        return value;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const char* begin = request.body.data();
    if (!reader->parse(begin, begin + request.body.size(), &value, &errors) || !value.isObject())
        throw BadControlRequest("the body is no JSON object");
    return value;
}

std::string Text(const Json::Value& body, const char* key) {
    // A missing key reads as null and fails the string check just like a wrongly typed value.
    const Json::Value& v = body[key];
    if (!v.isString())
        throw BadControlRequest(std::string("\"") + key + "\" must be a string");
    return v.asString();
}

BodyFault BodyFaultNamed(const std::string& name) {
    if (name == "malformed-json")
        return BodyFault::kMalformedJson;
    if (name == "zero-byte")
        return BodyFault::kZeroByte;
    if (name == "invalid-utf8")
        return BodyFault::kInvalidUtf8;
    throw BadControlRequest("unknown body fault " + name);
}

Fault FaultFrom(const Json::Value& body) {
    // Fields that are absent keep the Fault's defaults; only body, raw and stream are checked
    // here, and the rest go straight through jsoncpp's as* conversions.
    Fault fault;
    if (body.isMember("status"))
        fault.status = body["status"].asInt();
    fault.delayMs = body.get("delay_ms", 0).asUInt();
    fault.drop = body.get("drop", false).asBool();
    if (body.isMember("body"))
        fault.body = BodyFaultNamed(Text(body, "body"));
    if (body.isMember("raw")) {
        const auto raw = FromHex(Text(body, "raw"));
        if (!raw)
            throw BadControlRequest("\"raw\" must be hex");
        fault.rawBody = *raw;
    }
    if (body.isMember("stream")) {
        const Json::Value& stream = body["stream"];
        if (!stream.isObject())
            throw BadControlRequest("\"stream\" must be an object");
        StreamedBody streamed;
        streamed.bytes = stream.get("bytes", 0).asUInt64();
        streamed.endless = stream.get("endless", false).asBool();
        streamed.gapMs = stream.get("gap_ms", 0).asUInt();
        // A stream without piece is sent in pieces of 16384 bytes; absent bytes, endless and
        // gap_ms fall back to 0, false and 0.
        streamed.pieceBytes = stream.get("piece", 16384).asUInt();
        fault.stream = streamed;
    }
    // Each header is a two-element array [name, value]; a missing headers field is null and
    // iterates over nothing.
    for (const Json::Value& header : body["headers"])
        fault.headers.emplace_back(header[0].asString(), header[1].asString());
    // times falls back to -1 when absent.
    fault.times = body.get("times", -1).asInt();
    fault.site = body.get("site", "").asString();
    return fault;
}

// Every byte field except site, method and peer goes out as hex, so bodies with any bytes survive
// the JSON reply; header names go as text and their values as hex.
Json::Value RequestJson(const LoggedRequest& entry) {
    const HttpRequest& r = entry.request;
    Json::Value out(Json::objectValue);
    out["site"] = r.site;
    out["method"] = r.method;
    out["target"] = ToHex(r.target);
    out["path"] = ToHex(r.path);
    out["query"] = ToHex(r.query);
    out["peer"] = r.peer;
    out["body"] = ToHex(r.body);
    Json::Value headers(Json::arrayValue);
    for (const auto& [name, value] : r.headers) {
        Json::Value pair(Json::arrayValue);
        pair.append(name);
        pair.append(ToHex(value));
        headers.append(pair);
    }
    out["headers"] = headers;
    return out;
}

Json::Value ReportJson(const ErrorReport& r) {
    // Text fields go out as hex; error_code is the only plain number.
    Json::Value out(Json::objectValue);
    out["username"] = ToHex(r.username);
    out["username_field"] = ToHex(r.usernameField);
    out["error_code"] = r.errorCode;
    out["error_msg"] = ToHex(r.errorMsg);
    out["memo"] = ToHex(r.memo);
    out["app_version"] = ToHex(r.appVersion);
    out["token"] = ToHex(r.token);
    out["mask"] = ToHex(r.mask);
    return out;
}

Json::Value ConnectionJson(const Connection& c) {
    // The same rule applies here: strings as hex, server_id as a number.
    Json::Value out(Json::objectValue);
    out["token"] = ToHex(c.token);
    out["username"] = ToHex(c.username);
    out["mask"] = ToHex(c.mask);
    out["server_id"] = c.serverId;
    out["connect_ip"] = ToHex(c.connectIp);
    out["proxy_mode"] = ToHex(c.proxyMode);
    out["region"] = ToHex(c.region);
    out["city"] = ToHex(c.city);
    out["isp"] = ToHex(c.isp);
    return out;
}

using Action = std::function<Json::Value(const Json::Value&)>;

}  // namespace

// The work guard keeps run() from returning while no handler is queued, so the thread stays up
// between requests until Stop resets it.
struct ControlSite::Io {
    boost::asio::io_context context;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{
        context.get_executor()};
};

ControlSite::ControlSite(Server& server) : m_server(server) {
    // This is the same wrapper as AddPost. It is handed to AddPushControls and ControlProbes so
    // their posts get the same parsing and 400 handling.
    const auto add = [this](const std::string& path, Action action) {
        m_router.Add("POST", path, [action = std::move(action)](const HttpRequest& request) {
            try {
                return HttpReply::Json(action(ParseBody(request)));
            } catch (const std::exception& e) {
                return HttpReply::Text(std::string(e.what()) + "\n", "text/plain", 400);
            }
        });
    };
    // A shared empty object, returned by the posts that only act.
    const Json::Value done(Json::objectValue);
    add("/fault", [this, done](const Json::Value& body) {
        m_server.SetFault(Text(body, "path"), FaultFrom(body));
        return done;
    });
    add("/fault/clear", [this, done](const Json::Value& body) {
        if (body.isMember("path"))
            m_server.ClearFault(Text(body, "path"));
        else
            m_server.ClearFaults();
        return done;
    });
    add("/refusing", [this, done](const Json::Value& body) {
        // Server's invalid_argument is rethrown as BadControlRequest; both end as a 400 carrying
        // the same text.
        try {
            m_server.SetRefusing(Text(body, "site"), body["refusing"].asBool());
        } catch (const std::invalid_argument& e) {
            throw BadControlRequest(e.what());
        }
        return done;
    });
    // Ends the service's sites for good (as a server that went down); the control site stays.
    add("/stop", [this, done](const Json::Value&) {
        m_server.Stop();
        return done;
    });
    add("/push/text", [this, done](const Json::Value& body) {
        const std::optional<std::string> frame = FromHex(Text(body, "frame"));
        if (!frame)
            throw BadControlRequest("\"frame\" must be hex");
        m_server.Push().PushText(*frame);
        return done;
    });
    add("/push/received", [this](const Json::Value&) {
        // Each received frame goes out hex-encoded, in the order Received returns them.
        Json::Value frames(Json::arrayValue);
        for (const std::string& frame : m_server.Push().Received())
            frames.append(ToHex(frame));
        Json::Value out(Json::objectValue);
        out["frames"] = frames;
        return out;
    });
    AddPushControls(add, m_server);
    add("/log", [this](const Json::Value& body) {
        // With a path only that path's entries are returned; without one, the whole log.
        const auto entries =
            body.isMember("path") ? m_server.Log().To(Text(body, "path")) : m_server.Log().All();
        Json::Value requests(Json::arrayValue);
        for (const LoggedRequest& entry : entries)
            requests.append(RequestJson(entry));
        Json::Value out(Json::objectValue);
        out["requests"] = requests;
        return out;
    });
    add("/log/clear", [this, done](const Json::Value&) {
        m_server.Log().Clear();
        return done;
    });
    add("/log/wait", [this](const Json::Value& body) {
        Json::Value out(Json::objectValue);
        // A missing count or timeout_ms reads as 0 through asUInt.
        out["ok"] = m_server.Log().WaitFor(Text(body, "path"), body["count"].asUInt(),
                                           std::chrono::milliseconds(body["timeout_ms"].asUInt()));
        return out;
    });
    add("/unscramble", [this](const Json::Value& body) {
        Json::Value out(Json::objectValue);
        out["text"] = ToHex(m_server.Unscramble(Text(body, "hex")));
        return out;
    });
    add("/session/open", [this](const Json::Value& body) {
        Json::Value out(Json::objectValue);
        out["token"] = m_server.State().OpenSession(Text(body, "user"), Text(body, "device"));
        return out;
    });
    add("/session/find", [this](const Json::Value& body) {
        Json::Value out(Json::objectValue);
        const auto session = m_server.State().FindSession(Text(body, "token"));
        out["found"] = session.has_value();
        if (session) {
            out["username"] = ToHex(session->username);
            out["device"] = ToHex(session->device);
        }
        return out;
    });
    add("/sms-code", [this](const Json::Value& body) {
        Json::Value out(Json::objectValue);
        out["code"] = m_server.State().SmsCode(Text(body, "phone"));
        return out;
    });
    add("/data", [this](const Json::Value&) {
        Json::Value out(Json::objectValue);
        out["set"] = ToHex(m_server.State().Data().ToJson());
        return out;
    });
    add("/data/set", [this, done](const Json::Value& body) {
        const std::optional<std::string> text = FromHex(Text(body, "set"));
        if (!text)
            throw BadControlRequest("\"set\" must be hex");
        // The hex decodes to JSON text that becomes a DataSet; UpdateData hands the current set to
        // the lambda, which replaces it whole by moving the new one in.
        DataSet data = DataSet::FromJsonAsIs(*text);
        m_server.State().UpdateData([&data](DataSet& current) { current = std::move(data); });
        return done;
    });
    add("/connections", [this](const Json::Value&) {
        Json::Value list(Json::arrayValue);
        for (const Connection& c : m_server.State().Connections())
            list.append(ConnectionJson(c));
        Json::Value out(Json::objectValue);
        out["connections"] = list;
        return out;
    });
    add("/error-reports", [this](const Json::Value&) {
        Json::Value list(Json::arrayValue);
        for (const ErrorReport& r : m_server.State().ErrorReports())
            list.append(ReportJson(r));
        Json::Value out(Json::objectValue);
        out["reports"] = list;
        return out;
    });
    add("/error-reports/clear", [this, done](const Json::Value&) {
        m_server.State().ClearErrorReports();
        return done;
    });
    // The probe posts are added last, through the same wrapper.
    m_probes.AddPosts(add);
}

ControlSite::~ControlSite() {
    // Stops the listener thread before the members are destroyed, since that thread dispatches
    // through m_router and m_probes.
    Stop();
}

void ControlSite::Start() {
    // A second Start while the site is running does nothing.
    if (m_io)
        return;
    m_io = std::make_unique<Io>();
    m_listener = std::make_unique<HttpListener>(m_io->context, "control", [this](HttpRequest r) {
        // Each request is answered by the router; only reply is set on the Outcome.
        Outcome outcome;
        outcome.reply = m_router.Dispatch(r);
        return outcome;
    });
    try {
        // Port 0 lets the system pick a free port, which Host reads back. If binding throws, the
        // listener and context are freed so m_io stays null and Start can be tried again.
        m_listener->Listen(0);
    } catch (...) {
        m_listener.reset();
        m_io.reset();
        throw;
    }
    // The thread gets the raw Io pointer; Stop joins the thread before resetting m_io, so the
    // pointer outlives the thread.
    m_thread = std::thread([io = m_io.get()] { io->context.run(); });
}

void ControlSite::Stop() {
    if (!m_io)
        return;
    // Releasing the guard and stopping the context makes run() return so the join can finish. The
    // listener is destroyed after the join, while the context it was built on still exists, and
    // the context goes last.
    m_io->work.reset();
    m_io->context.stop();
    m_thread.join();
    m_listener.reset();
    m_io.reset();
}

void ControlSite::AddPost(const std::string& path, Action action) {
    // Same wrapper as in the constructor: the parsed body goes to the action, and any
    // std::exception becomes a 400 with its text.
    m_router.Add("POST", path, [action = std::move(action)](const HttpRequest& request) {
        try {
            return HttpReply::Json(action(ParseBody(request)));
        } catch (const std::exception& e) {
            return HttpReply::Text(std::string(e.what()) + "\n", "text/plain", 400);
        }
    });
}

Json::Value LoggedRequestJson(const LoggedRequest& entry) {
    // Gives other files the same hex layout that /log uses.
    return RequestJson(entry);
}

std::string ControlSite::Host() const {
    // Before Start or after Stop there is no listener, and the port reads 0.
    return "127.0.0.1:" + std::to_string(m_listener ? m_listener->port() : 0);
}

}  // namespace devserver
