/*
 * Plays the platform's server side for tests: it takes requests from an HttpPeer, checks their
 * form, keys and signs, records them and answers. A failed check only adds a line to the fault
 * list; the request is still recorded and answered, so a test reads the faults afterwards.
 * Handlers and the public methods share one State, whose mutex guards the recorded requests, the
 * faults and the configured answers. Each recorded request wakes the waiting methods. API calls
 * pass from onApi to a checker for their format and then to the answerer set for their type, or to
 * a default answer.
 */
#include "tests/support/PlatformApiPeer.h"

#include <algorithm>
#include <condition_variable>

#include "tests/support/PeerCrypto.h"
#include "tests/support/PeerJson.h"

namespace qz::test {

namespace pc = peercrypto;

namespace {

// One row ties a ct and ac pair to its type number and to the name its encrypted parameter must
// have. An empty string is matched literally: the ac, or the parameter's name, must then be empty
// in the request.
struct Route {
    int type;
    const char* ct;
    const char* ac;
    const char* parameter;
};

// ct and ac pick the type; "user reset" and "user sendyzm" share theirs (see typeOf).
constexpr Route kRoutes[] = {
    {0, "user", "init_login", "u"},
    {1, "user", "init3", "u"},
    {2, "app", "app_detail", "id"},
    {3, "app", "app_list", ""},
    {4, "onlineservice", "show_service", ""},
    {5, "user", "changepwd", "u"},
    {7, "user", "reset", "u"},
    {9, "onlineservice", "get_page", "u"},
    {10, "user", "init_register", "u"},
    {12, "user", "sendyzm", "u"},
    {13, "user", "resetpwd", "u"},
    {16, "alipay_n", "index", "p"},
    {17, "tenpay", "", "p"},
    {18, "chinapay", "", "p"},
    {19, "pay", "shengfutong", "p"},
    {20, "yeepay", "", "p"},
    {21, "szfpay", "", "p"},
    {22, "pay", "wechat", "p"},
};

// Gives false on malformed text and drops the parser's messages, since callers report a fault in
// their own words.
bool parseJson(const std::string& text, Json::Value& out) {
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &out, &errors);
}

// Empty parts are kept, because fields are later read by position: "a||b" gives three parts and an
// empty text gives one empty part. For the last part, end is npos and the oversized count makes
// substr take the rest.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(sep, start);
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

// Keeps the order of the query and any repeated name, so comparing the list with an expected one
// checks order, count and spelling at once.
std::vector<std::string> names(const HttpRequest& r) {
    std::vector<std::string> out;
    for (const auto& item : r.queryItems) out.push_back(item.first);
    return out;
}

std::string join(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : ",") + s;
    return out;
}

}  // namespace

// Held by shared_ptr in the peer and by weak_ptr in the HTTP handlers. The options are set before
// any handler is registered and only read afterwards, so they are read without the lock; the other
// data needs mu.
struct PlatformApiPeer::State {
    PlatformApiPeer::Options options;
    mutable std::mutex mu;
    mutable std::condition_variable cv;
    std::map<int, Answerer> answers;
    HttpResponse eventLogAnswer{200, {{"Content-Type", "text/plain"}}, "success"};
    HttpResponse logReportAnswer{200, {{"Content-Type", "application/json"}}, "{\"state\":true}"};
    std::vector<PlatformApiCall> calls;
    std::vector<HttpRequest> eventLogs, logReports;
    std::vector<std::string> faults;
    std::map<std::string, std::function<HttpResponse(const HttpRequest&)>> prizePackAnswers;
    std::map<std::string, std::vector<HttpRequest>> prizePackRequests;

    // Takes mu itself, so it must not be called with mu held: the mutex is not recursive and the
    // thread would block on itself.
    void fault(const std::string& text) {
        std::lock_guard<std::mutex> lk(mu);
        faults.push_back(text);
    }

    // Records the call before answering, so a test that waits for it can see it while the answer
    // is still being made.
    HttpResponse answer(const PlatformApiCall& call) {
        // The answerer is copied under the lock and run after it is released. It may therefore
        // stall, or call back into the peer to read calls or change answers, without a deadlock.
        Answerer a;
        {
            std::lock_guard<std::mutex> lk(mu);
            calls.push_back(call);
            auto it = answers.find(call.type);
            if (it != answers.end()) a = it->second;
        }
        cv.notify_all();
        if (a) return a(call);
        // With no answerer set, the client gets a success with an empty data object.
        Json::Value v;
        v["code"] = 0;
        v["data"] = Json::Value(Json::objectValue);
        return jsonAnswer(v);
    }

    // Needs the decrypted fields, because ct and ac alone cannot tell the "user reset" types
    // apart. The fourth field decides: "a|b|c|1" is 7, "a|b|c|2" is 8, and another value or a
    // missing field is 11. Gives -1 for an unknown pair.
    int typeOf(const std::string& ct, const std::string& ac, const std::vector<std::string>& fields) const {
        if (ct == "log" && ac == "basic") return 14;
        if (ct == "log" && ac == "window_log") return 15;
        if (ct == "onlineservice" && ac == "question") return 9;
        if (ct == "user" && ac == "reset") {
            const std::string purpose = fields.size() > 3 ? fields[3] : "";
            return purpose == "1" ? 7 : purpose == "2" ? 8 : 11;
        }
        for (const Route& r : kRoutes)
            if (ct == r.ct && ac == r.ac) return r.type;
        return -1;
    }

    // Types 8 and 11 have no row of their own and borrow that of 7. A null result means the type
    // has no row, and the caller then skips the name check.
    static const char* parameterOf(int type) {
        if (type == 8 || type == 11) type = 7;
        for (const Route& r : kRoutes)
            if (r.type == type) return r.parameter;
        return nullptr;
    }

    // Picks the checker by ct and ac. A wrong method is noted as a fault but does not stop the
    // request from going on to its checker.
    HttpResponse onApi(const HttpRequest& req) {
        PlatformApiCall call;
        call.request = req;
        call.ct = req.queryValue("ct");
        call.ac = req.queryValue("ac");
        const std::string where = "ct=" + call.ct + " ac=" + call.ac + ": ";
        // Handled before the general method check because this address also accepts GET, which
        // opens the web page. A POST is only recorded and answered, with no check of its
        // parameters.
        if (call.ct == "onlineservice" && call.ac == "question") {
            call.type = 9;
            if (req.method == "GET") return servicePage(std::move(call), where);
            if (req.method != "POST") fault(where + "method " + req.method + ", not POST or GET");
            return answer(call);
        }
        if (req.method != "POST") fault(where + "method " + req.method + ", not POST");
        if (call.ct == "log" && call.ac == "basic") return statistics14(std::move(call), where);
        if (call.ct == "log" && call.ac == "window_log") return statistics15(std::move(call), where);
        return encrypted(std::move(call), where);
    }

    // The customer-service page that the account centre's web tab opens: ct, ac, sdk=i, version=2.4 first,
    // then u, k and s in any order; u and k decrypt under s. Without an answerer for type 9 a small page with
    // a link.
    HttpResponse servicePage(PlatformApiCall call, const std::string& where) {
        // Refers into this function's own copy of the call, so it stays valid while the fields
        // below are filled in.
        const HttpRequest& req = call.request;
        std::vector<std::string> got = names(req);
        const std::vector<std::string> head{"ct", "ac", "sdk", "version"};
        // The size is tested first, so the comparison with the four head names cannot run past the
        // end of got.
        if (got.size() != 7 || !std::equal(head.begin(), head.end(), got.begin())) {
            fault(where + "page parameters " + join(got));
        } else {
            std::vector<std::string> tail(got.begin() + 4, got.end());
            // Sorting the last three names makes their order irrelevant while a missing, repeated
            // or foreign name still shows.
            std::sort(tail.begin(), tail.end());
            if (tail != std::vector<std::string>{"k", "s", "u"})
                fault(where + "page parameters " + join(got));
        }
        if (req.queryValue("sdk") != "i") fault(where + "sdk is not i");
        if (req.queryValue("version") != "2.4") fault(where + "version is not 2.4");
        call.s = req.queryValue("s");
        call.parameterName = "u";
        call.k = req.queryValue("k");
        // With fromId "12" and gameId "34", k must decrypt to "12|34".
        const auto k = pc::decryptHex(call.k, call.s);
        if (!k || *k != options.fromId + "|" + options.gameId)
            fault(where + "k does not decrypt to fromId|gameId");
        const auto u = pc::decryptHex(req.queryValue("u"), call.s);
        if (!u) fault(where + "u does not decrypt under s");
        call.value = u.value_or("");
        call.fields = split(call.value, '|');
        // Works like answer(), but the default here is an HTML page and not JSON. An answerer set
        // for type 9 serves both this page and the POST form.
        Answerer a;
        {
            std::lock_guard<std::mutex> lk(mu);
            calls.push_back(call);
            if (auto it = answers.find(9); it != answers.end()) a = it->second;
        }
        cv.notify_all();
        if (a) return a(call);
        return HttpResponse{
            200,
            {{"Content-Type", "text/html; charset=utf-8"}},
            "<html><body><h1>联系客服</h1><a href=\"/service/faq.html\">常见问题</a></body></html>"};
    }

    // Checks the common encrypted form. The order of steps matters: s comes first because k and
    // the parameter decrypt under it, and the type comes after decryption because typeOf reads the
    // fields.
    HttpResponse encrypted(PlatformApiCall call, const std::string& where) {
        const HttpRequest& req = call.request;
        call.s = req.queryValue("s");
        call.k = req.queryValue("k");
        if (req.header("Content-type") != "application/json")
            fault(where + "Content-type is not application/json");
        if (req.header("User-Agent").empty()) fault(where + "no User-Agent");
        if (req.queryValue("sdk") != "i") fault(where + "sdk is not i");
        if (req.queryValue("version") != "3.1") fault(where + "version is not 3.1");
        if (call.s.empty()) fault(where + "no s");
        const auto k = pc::decryptHex(call.k, call.s);
        if (!k || *k != options.fromId + "|" + options.gameId)
            fault(where + "k does not decrypt to fromId|gameId");

        // ct, ac, the parameter, k, s, sdk, version: in that order.
        const std::vector<std::string> got = names(req);
        // The third name is taken from the request itself, so this comparison judges only the
        // other six and their places; the name is checked below, once the type is known. With
        // another count, value and fields stay empty, but the call is still typed, recorded and
        // answered.
        if (got.size() == 7) {
            call.parameterName = got[2];
            const std::vector<std::string> want{"ct", "ac", call.parameterName, "k", "s", "sdk", "version"};
            if (got != want) fault(where + "parameters " + join(got));
            const auto value = pc::decryptHex(req.queryItems[2].second, call.s);
            if (!value) fault(where + "the parameter does not decrypt under s");
            call.value = value.value_or("");
            call.fields = split(call.value, '|');
        } else {
            fault(where + "parameters " + join(got));
        }
        call.type = typeOf(call.ct, call.ac, call.fields);
        if (call.type < 0) {
            fault(where + "unknown request");
        } else if (const char* p = parameterOf(call.type); p && call.parameterName != p) {
            fault(where + "parameter named \"" + call.parameterName + "\", not \"" + p + "\"");
        }
        // These types are the payment orders, whose value ends in a sign over some of its own
        // fields.
        if (call.type >= 16 && call.type <= 22) checkOrderSign(call, where);
        return answer(call);
    }

    // Picks the signed positions by type, rebuilds the sign with the client secret and compares it
    // with the value's last field. The types differ in how many unsigned fields stand between the
    // role data and the notification address.
    void checkOrderSign(const PlatformApiCall& call, const std::string& where) {
        const auto& f = call.fields;
        // Signed: user id, server id, server name, role id, pass-through info, notification address, time.
        std::vector<std::size_t> at;
        std::size_t signAt = 0;
        // The value has 13 fields here: positions 6 to 9 are left out of the sign, as is position
        // 1.
        if (call.type == 19 || call.type == 20) {
            at = {0, 2, 3, 4, 5, 10, 11};
            signAt = 12;
        } else if (call.type == 21) {
            // One unsigned field fewer than above, so the address, the time and the sign each move
            // down by one and the value has 12 fields.
            at = {0, 2, 3, 4, 5, 9, 10};
            signAt = 11;
        } else {
            // No extra fields: apart from position 1, everything before the sign is signed, and
            // the value has 9 fields.
            at = {0, 2, 3, 4, 5, 6, 7};
            signAt = 8;
        }
        // The exact count must hold before the fields are indexed. A short value would otherwise
        // be read past its end.
        if (f.size() != signAt + 1) {
            fault(where + "order value has " + std::to_string(f.size()) + " fields");
            return;
        }
        std::vector<std::string> signedFields;
        for (const std::size_t i : at) signedFields.push_back(f[i]);
        if (orderSign(signedFields, options.clientSecret) != f[signAt]) fault(where + "order sign mismatch");
    }

    // This request travels as plain query parameters, so nothing is decrypted and k is a digest of
    // five of them. value and fields stay empty in the recorded call.
    HttpResponse statistics14(PlatformApiCall call, const std::string& where) {
        call.type = 14;
        const HttpRequest& req = call.request;
        call.k = req.queryValue("k");
        const std::vector<std::string> head{"ct",         "ac",        "uid",     "from_id",    "mobile",
                                            "phone_type", "operators", "net",     "sysversion", "has_sd",
                                            "screen",     "k",         "version", "timestamp",  "is_ios"};
        const std::vector<std::string> got = names(req);
        // The 15 head names must come first and idfa last; names between them, such as the app_id
        // used for k, are free in number and order. The size test comes first so that the
        // comparison and back() stay within the list.
        if (got.size() < head.size() + 1 || !std::equal(head.begin(), head.end(), got.begin()) ||
            got.back() != "idfa")
            fault(where + "parameters " + join(got));
        if (req.queryValue("version") != "2.4") fault(where + "version is not 2.4");
        if (req.queryValue("is_ios") != "1") fault(where + "is_ios is not 1");
        const std::string want =
            statisticsKey14(req.queryValue("uid"), req.queryValue("from_id"), req.queryValue("app_id"),
                            req.queryValue("mobile"), req.queryValue("timestamp"));
        if (call.k != want) fault(where + "k mismatch");
        return answer(call);
    }

    // Here s is itself the JSON text of the report and not the text a cipher key is derived from;
    // k is a digest over three of its members.
    HttpResponse statistics15(PlatformApiCall call, const std::string& where) {
        call.type = 15;
        const HttpRequest& req = call.request;
        call.s = req.queryValue("s");
        call.k = req.queryValue("k");
        if (names(req) != std::vector<std::string>{"ac", "ct", "s", "k", "idfa"})
            fault(where + "parameters " + join(names(req)));
        const std::vector<std::string> order{"ad_id",   "from_id",    "mobile", "phone_type", "operators",
                                             "net",     "sysversion", "has_sd", "screen",     "type",
                                             "version", "timestamp",  "sdk"};
        // The order is read from the raw text because jsoncpp keeps an object's members sorted by
        // name, so the parsed value no longer shows it.
        if (memberOrder(call.s) != order) fault(where + "s members " + join(memberOrder(call.s)));
        Json::Value s;
        if (!parseJson(call.s, s) || !s.isObject()) {
            fault(where + "s is no JSON object");
        } else {
            // A missing member reads as null and is therefore reported as no string too.
            for (const auto& name : order)
                if (!s[name].isString()) fault(where + "s member " + name + " is no string");
            // The member ad_id takes the place of the game id in the key.
            const std::string want =
                statisticsKey15(s["from_id"].asString(), s["ad_id"].asString(), s["timestamp"].asString());
            if (call.k != want) fault(where + "k mismatch");
        }
        return answer(call);
    }

    // One of the five prize-pack addresses; the key is the path's last part.
    HttpResponse onPrizePack(const std::string& key, const HttpRequest& req) {
        const std::string where = "prize packs " + key + ": ";
        if (req.method != "POST") fault(where + "method " + req.method + ", not POST");
        // The address's own query ("ct=libao&ac=KEY", as an initialisation answer gives it), then the
        // client's.
        if (req.queryValue("ct") != "libao" || req.queryValue("ac") != key)
            fault(where + "query " + req.query);
        // Only the client's own names are left after ct and ac are taken out. Both lists are in
        // sorted order, so the client may send them in any order.
        std::vector<std::string> got;
        for (const auto& name : names(req))
            if (name != "ct" && name != "ac") got.push_back(name);
        std::sort(got.begin(), got.end());
        // Stays empty for "xsk", which must carry no parameters of its own.
        std::vector<std::string> want;
        if (key == "libao" || key == "mylibao") want = {"p", "uid"};
        if (key == "receivelibao") want = {"pid", "uid"};
        if (key == "receivexsk") want = {"server_id"};
        if (got != want) fault(where + "parameters " + join(got));
        std::function<HttpResponse(const HttpRequest&)> a;
        {
            std::lock_guard<std::mutex> lk(mu);
            prizePackRequests[key].push_back(req);
            if (auto it = prizePackAnswers.find(key); it != prizePackAnswers.end()) a = it->second;
        }
        cv.notify_all();
        if (a) return a(req);
        // The defaults follow the shape of each key's answer: an object with an empty list, a bare
        // empty array, or, for the two receive keys, an error number with a message.
        Json::Value v;
        if (key == "libao") {
            v["isview"] = 0;
            v["libao"] = Json::Value(Json::arrayValue);
        } else if (key == "mylibao") {
            v = Json::Value(Json::arrayValue);
        } else if (key == "xsk") {
            v["isview"] = 1;
            v["server"] = Json::Value(Json::arrayValue);
        } else {
            v["error"] = 2;
            v["msg"] = "未设置";
        }
        return jsonAnswer(v);
    }

    // Checks the body more closely than the query: version, sdk and a non-empty data array, whose
    // size and first time go into k. The request is recorded whatever the outcome.
    HttpResponse onEventLog(const HttpRequest& req) {
        const std::string where = "event log: ";
        if (req.method != "POST") fault(where + "method " + req.method);
        if (req.queryValue("ct") != "event_log" || req.queryValue("ac") != "event")
            fault(where + "query " + req.query);
        Json::Value body;
        if (!parseJson(req.body, body) || !body.isObject()) {
            fault(where + "body is no JSON object");
        } else {
            if (body["version"] != "2.4" || body["sdk"] != "i") fault(where + "version or sdk");
            const Json::Value& data = body["data"];
            if (!data.isArray() || data.empty()) {
                fault(where + "no data entries");
            } else {
                // The index is written 0u because a plain 0 could also be taken as a null member
                // name. A time sent as a number is turned back into its JSON text, so 17 and "17"
                // give the same key.
                const Json::Value& first = data[0u]["time"];
                const std::string time = first.isString() ? first.asString() : toJson(first);
                if (body["k"].asString() != eventLogKey(data.size(), time)) fault(where + "k mismatch");
            }
        }
        // Locked only from here on, since fault() above takes the same mutex. The returned copy is
        // made before the lock is released, so a test may change the answer at the same time.
        std::lock_guard<std::mutex> lk(mu);
        eventLogs.push_back(req);
        cv.notify_all();
        return eventLogAnswer;
    }

    // Requires the exact parameter list in order and a JSON array as body; the array's entries are
    // not looked at.
    HttpResponse onLogReport(const HttpRequest& req) {
        const std::string where = "log report: ";
        if (req.method != "POST") fault(where + "method " + req.method);
        // The raw query is tested because the leading "&" does not show in the list of parsed
        // names.
        if (req.query.rfind("&utma=", 0) != 0) fault(where + "query does not start with &utma=");
        const std::vector<std::string> want{"utma",   "game_id", "from_id",   "resolution", "device",
                                            "system", "net",     "operators", "location",   "st",
                                            "et",     "isnew",   "version",   "platform",   "rand"};
        if (names(req) != want) fault(where + "parameters " + join(names(req)));
        if (req.queryValue("version") != "2.2" || req.queryValue("platform") != "ios")
            fault(where + "version or platform");
        Json::Value body;
        if (!parseJson(req.body, body) || !body.isArray()) fault(where + "body is no JSON array");
        std::lock_guard<std::mutex> lk(mu);
        logReports.push_back(req);
        cv.notify_all();
        return logReportAnswer;
    }
};

PlatformApiPeer::PlatformApiPeer(HttpPeer& peer) : PlatformApiPeer(peer, Options{}) {}

// Registers one handler for each of the three fixed addresses and one for each prize-pack key. The
// options go into the state first, as a request can arrive as soon as a handler is added.
PlatformApiPeer::PlatformApiPeer(HttpPeer& peer, Options options)
    : peer_(peer), options_(std::move(options)), state_(std::make_shared<State>()) {
    state_->options = options_;
    // The handlers stay with the HttpPeer and may outlive this object. A weak pointer lets them
    // notice that and answer 503, where a shared one would keep the state alive.
    std::weak_ptr<State> weak = state_;
    auto guarded = [weak](HttpResponse (State::*handler)(const HttpRequest&)) {
        return [weak, handler](const HttpRequest& req) {
            // The locked pointer also holds the state until the handler returns, even if the peer
            // object is destroyed meanwhile.
            auto s = weak.lock();
            return s ? ((*s).*handler)(req) : HttpResponse{503, {}, ""};
        };
    };
    peer_.addHandler(options_.apiPath, guarded(&State::onApi));
    peer_.addHandler(options_.eventLogPath, guarded(&State::onEventLog));
    peer_.addHandler(options_.logReportPath, guarded(&State::onLogReport));
    for (const auto& key : prizePackKeys())
        peer_.addHandler(options_.prizePackPath + key, [weak, key](const HttpRequest& req) {
            auto s = weak.lock();
            return s ? s->onPrizePack(key, req) : HttpResponse{503, {}, ""};
        });
}

const std::vector<std::string>& PlatformApiPeer::prizePackKeys() {
    static const std::vector<std::string> keys{"libao", "mylibao", "receivelibao", "xsk", "receivexsk"};
    return keys;
}

// For "xsk" this gives the prize-pack path followed by "xsk?ct=libao&ac=xsk", the query that
// onPrizePack expects back before or among the client's own parameters.
std::string PlatformApiPeer::prizePackUrl(const std::string& key) const {
    return peer_.url(options_.prizePackPath + key) + "?ct=libao&ac=" + key;
}

Json::Value PlatformApiPeer::prizePackAddresses() const {
    Json::Value v(Json::objectValue);
    for (const auto& key : prizePackKeys()) v[key] = prizePackUrl(key);
    return v;
}

void PlatformApiPeer::setPrizePackAnswer(const std::string& key, const Json::Value& answer) {
    setPrizePackResponse(key, jsonAnswer(answer));
}

void PlatformApiPeer::setPrizePackResponse(const std::string& key, HttpResponse response) {
    setPrizePackAnswerer(key, [response](const HttpRequest&) { return response; });
}

// The other two prize-pack setters end here. A new answerer replaces the earlier one for the key,
// and an empty function brings back the default answer.
void PlatformApiPeer::setPrizePackAnswerer(const std::string& key,
                                           std::function<HttpResponse(const HttpRequest&)> answerer) {
    std::lock_guard<std::mutex> lk(state_->mu);
    state_->prizePackAnswers[key] = std::move(answerer);
}

// Gives a copy, so the caller can read it while further requests arrive. find is used so that
// asking for an unseen key does not add an entry.
std::vector<HttpRequest> PlatformApiPeer::prizePackRequests(const std::string& key) const {
    std::lock_guard<std::mutex> lk(state_->mu);
    auto it = state_->prizePackRequests.find(key);
    return it == state_->prizePackRequests.end() ? std::vector<HttpRequest>{} : it->second;
}

// The count covers all requests for the key since the peer was made, not just new ones, so it
// returns at once when enough have already arrived. False means the time ran out.
bool PlatformApiPeer::waitForPrizePackRequests(const std::string& key, std::size_t count,
                                               std::chrono::milliseconds bound) const {
    std::unique_lock<std::mutex> lk(state_->mu);
    return state_->cv.wait_for(lk, bound, [&] {
        auto it = state_->prizePackRequests.find(key);
        return it != state_->prizePackRequests.end() && it->second.size() >= count;
    });
}

std::string PlatformApiPeer::apiRoot() const {
    return peer_.url(options_.apiPath);
}
std::string PlatformApiPeer::eventLogRoot() const {
    return peer_.url(options_.eventLogPath);
}
std::string PlatformApiPeer::logReportRoot() const {
    return peer_.url(options_.logReportPath);
}

// Wraps data in the success envelope, with code 0; use setResponse for an answer that must not
// have it.
void PlatformApiPeer::setAnswer(int type, const Json::Value& data) {
    Json::Value v;
    v["code"] = 0;
    v["data"] = data;
    setResponse(type, jsonAnswer(v));
}

// Sends the failure inside an HTTP 200 answer: the code and data.message carry it, not the HTTP
// status.
void PlatformApiPeer::setFailure(int type, int code, const std::string& message) {
    Json::Value v;
    v["code"] = code;
    v["data"]["message"] = message;
    setResponse(type, jsonAnswer(v));
}

// The response is captured by value and given again for each call of the type until it is
// replaced.
void PlatformApiPeer::setResponse(int type, HttpResponse response) {
    setAnswerer(type, [response](const PlatformApiCall&) { return response; });
}

// Takes effect for requests that look up their answer afterwards; one already past that point
// keeps the old answerer. An empty function restores the default.
void PlatformApiPeer::setAnswerer(int type, Answerer answerer) {
    std::lock_guard<std::mutex> lk(state_->mu);
    state_->answers[type] = std::move(answerer);
}

void PlatformApiPeer::setEventLogResponse(HttpResponse response) {
    std::lock_guard<std::mutex> lk(state_->mu);
    state_->eventLogAnswer = std::move(response);
}

void PlatformApiPeer::setLogReportResponse(HttpResponse response) {
    std::lock_guard<std::mutex> lk(state_->mu);
    state_->logReportAnswer = std::move(response);
}

std::vector<PlatformApiCall> PlatformApiPeer::calls() const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->calls;
}

// Filters a snapshot taken by calls(), which does the locking; taking mu here as well would block.
std::vector<PlatformApiCall> PlatformApiPeer::calls(int type) const {
    std::vector<PlatformApiCall> out;
    for (auto& c : calls())
        if (c.type == type) out.push_back(c);
    return out;
}

std::vector<HttpRequest> PlatformApiPeer::eventLogReports() const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->eventLogs;
}

std::vector<HttpRequest> PlatformApiPeer::logReports() const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->logReports;
}

std::vector<std::string> PlatformApiPeer::faults() const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->faults;
}

// Counts API calls of every type together since the start, including service pages and unknown
// requests, but not event logs, log reports or prize packs.
bool PlatformApiPeer::waitForCalls(std::size_t count, std::chrono::milliseconds bound) const {
    std::unique_lock<std::mutex> lk(state_->mu);
    return state_->cv.wait_for(lk, bound, [&] { return state_->calls.size() >= count; });
}

std::string PlatformApiPeer::md5(const std::string& text) {
    return pc::md5Hex(text);
}
std::string PlatformApiPeer::keyOf(const std::string& s) {
    return pc::paramKey(s);
}
std::string PlatformApiPeer::ivOf(const std::string& s) {
    return pc::paramIv(s);
}
std::string PlatformApiPeer::encrypt(const std::string& plain, const std::string& s) {
    return pc::encryptHex(plain, s);
}

std::string PlatformApiPeer::statisticsKey14(const std::string& uid, const std::string& fromId,
                                             const std::string& appId, const std::string& mobile,
                                             const std::string& timestamp) {
    return md5(uid + "#" + fromId + "#" + appId + "#" + mobile + "#" + timestamp);
}

std::string PlatformApiPeer::statisticsKey15(const std::string& fromId, const std::string& gameId,
                                             const std::string& timestamp) {
    return md5(fromId + "#" + gameId + "#" + timestamp);
}

// Joined without separators: 3 entries with the first time "17" give the digest of "3172.4".
std::string PlatformApiPeer::eventLogKey(std::size_t entries, const std::string& firstTime) {
    return md5(std::to_string(entries) + firstTime + "2.4");
}

// The fields are joined in the order given, without separators, and the secret comes last: "1" and
// "2" with the secret "x" give the digest of "12x".
std::string PlatformApiPeer::orderSign(const std::vector<std::string>& signedFields,
                                       const std::string& clientSecret) {
    std::string text;
    for (const auto& f : signedFields) text += f;
    return md5(text + clientSecret);
}

// Only the public key is encrypted, under rand, which is sent along so that the client can derive
// the same key. The content and its sign go out as they were passed in.
Json::Value PlatformApiPeer::walletAnswer(const std::string& content, const std::string& sign,
                                          const std::string& rand, const std::string& alipayPublicKey) {
    Json::Value v;
    v["content"] = content;
    v["sign"] = sign;
    v["rand"] = rand;
    v["rsa_alipay_public"] = encrypt(alipayPublicKey, rand);
    return v;
}

Json::Value PlatformApiPeer::walletOrderAnswer(const std::string& content, const std::string& sign,
                                               const std::string& rand) const {
    return walletAnswer(content, sign, rand, options_.walletPublicKey);
}

// r is sent in the clear as the text the key is derived from, and d is the pay request's compact
// JSON encrypted under it.
Json::Value PlatformApiPeer::wechatAnswer(const std::string& r, const Json::Value& payRequest) {
    Json::Value v;
    v["r"] = r;
    v["d"] = encrypt(toJson(payRequest), r);
    return v;
}

// Scans the text once and lists the outermost object's member names in written order:
// {"a":{"b":1},"c":2} gives a and c. It does not validate the JSON, and text that does not start
// with an object gives an empty list.
std::vector<std::string> PlatformApiPeer::memberOrder(const std::string& json) {
    std::vector<std::string> out;
    std::size_t i = json.find_first_not_of(" \t\r\n");
    if (i == std::string::npos || json[i] != '{') return {};
    int depth = 0;
    bool expectKey = false;
    for (; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            std::string text;
            // A backslash makes the next character part of the text, so an escaped quote does not
            // end the string. Escapes are not decoded: \n is kept as the letter n.
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                if (json[i] == '\\' && i + 1 < json.size()) ++i;
                text += json[i];
            }
            // A string is a name only at depth 1 right after the opening brace or a comma.
            // Clearing the flag afterwards keeps a string value from being listed as well.
            if (depth == 1 && expectKey) out.push_back(text);
            expectKey = false;
        } else if (c == '{' || c == '[') {
            ++depth;
            // Set only for the outermost brace. Entering a nested object or array clears it, and
            // it stays clear until the next comma at depth 1.
            expectKey = depth == 1 && c == '{';
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return out;
}

}  // namespace qz::test
