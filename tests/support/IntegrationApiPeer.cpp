/*
 * Plays the server side of an integration API on one path of an HttpPeer, checks each request it
 * gets and answers in JSON. The handler registered by the constructor runs onRequest on the peer's
 * connection threads, which undoes the second escaping, picks a kind, compares method, parameter
 * order and signature with what that kind demands, then records the call and answers. Broken rules
 * do not change the answer; they collect as text for faults(). Tests steer the answers and read
 * the records from their own thread, so both sides share State under its mutex.
 */
#include "tests/support/IntegrationApiPeer.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "tests/support/PeerCrypto.h"
#include "tests/support/PeerJson.h"

namespace qz::test {

namespace {

using Kind = IntegrationApiCall::Kind;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Returns false on a cut-off or non-hex escape, and out then holds just the part decoded so far.
// Text without "%" comes out unchanged, and "+" stays "+".
bool decodeOnce(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0) return false;
        out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
        i += 2;
    }
    return true;
}

// Parameters whose values need a second decoding, since HttpPeer has already decoded the query
// once. For example "%25E5" arrives here as "%E5" and becomes the single byte E5.
const std::set<std::string> kEscapedTwice{"game_name", "role_name", "role_level", "new_level", "server_name",
                                          "balance",   "notify_url"};

std::string join(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : ",") + s;
    return out;
}

}  // namespace

// The first match wins, which matters for names that occur twice. An absent parameter and an empty
// one both give an empty string.
std::string IntegrationApiCall::value(const std::string& name) const {
    for (const auto& [k, v] : parameters)
        if (k == name) return v;
    return {};
}

// Held by shared_ptr so that a request still running keeps it alive. mu guards everything except
// options, which is set before the handler is registered and then just read.
struct IntegrationApiPeer::State {
    Options options;
    mutable std::mutex mu;
    mutable std::condition_variable cv;
    std::vector<IntegrationApiCall> calls;
    std::vector<std::string> faults, orderIds;
    std::string refusal;
    std::string title = "公告", content = "欢迎";
    std::map<Kind, HttpResponse> responses;

    // Decoding and checks work on locals without the lock; the lock is taken once, for recording
    // and answering.
    HttpResponse onRequest(const HttpRequest& req) {
        IntegrationApiCall call;
        call.request = req;
        std::vector<std::string> found, names;
        for (const auto& [name, value] : req.queryItems) {
            std::string v = value;
            if (kEscapedTwice.count(name)) {
                std::string twice;
                // When the second decoding fails, the value is kept as it arrived and a fault is
                // noted, so the call is still recorded in full.
                if (decodeOnce(value, twice))
                    v = twice;
                else
                    found.push_back(name + " is not escaped twice");
            }
            call.parameters.emplace_back(name, v);
            names.push_back(name);
        }
        const std::string ac = call.value("ac");
        // The order of these tests matters: orders also carry role_id, so the test for a non-empty
        // role_id comes last, after the more specific ones.
        if (call.value("ct") == "index" && ac == "make_order")
            call.kind = Kind::Order;
        else if (ac == "announcement")
            call.kind = Kind::Announcement;
        else if (ac == "use_gold")
            call.kind = Kind::GoldStatistics;
        else if (ac == "active" || ac == "user_login")
            call.kind = Kind::SdkStatistics;
        else if (!call.value("role_id").empty() || ac == "role_add" || ac == "role_login" || ac == "role_level")
            call.kind = Kind::RoleStatistics;

        const std::string where = "ac=" + ac + ": ";
        if (call.kind == Kind::Unknown) {
            found.push_back("unknown request");
        } else {
            // Compares the whole list, so a missing, extra, repeated or swapped name is a fault.
            // The names come from the query, for POST requests too.
            if (names != parameterOrder(call.kind, ac)) found.push_back("parameters " + join(names));
            const bool post = call.kind == Kind::Order || call.kind == Kind::Announcement;
            if (req.method != (post ? "POST" : "GET")) found.push_back("method " + req.method);
            // Announcement requests carry neither key nor sign. For the others the sign must be
            // the MD5 of the sent key followed by the constant, which differs between orders and
            // statistics; how the key itself was made is not checked.
            if (call.kind != Kind::Announcement) {
                const std::string& constant = call.kind == Kind::Order ? options.orderSignKey : options.statsSignKey;
                if (peercrypto::md5Hex(call.value("key") + constant) != call.value("sign"))
                    found.push_back("sign mismatch");
            }
        }

        // Held until the return, so a thread woken by the notify sees the faults and any new order
        // id of this call as well.
        std::lock_guard<std::mutex> lk(mu);
        for (const auto& f : found) faults.push_back(where + f);
        calls.push_back(call);
        cv.notify_all();
        // A set response wins over the built-in answer, so such an order ignores the refusal text
        // and adds no order id. The call has been checked and recorded by then.
        if (auto it = responses.find(call.kind); it != responses.end()) return it->second;
        Json::Value v;
        switch (call.kind) {
            case Kind::Order:
                if (!refusal.empty()) {
                    v["state"] = false;
                    v["msg"] = refusal;
                } else {
                    v["state"] = true;
                    // Numbers follow the accepted orders: the first gets QZ100001, the second
                    // QZ100002. A refused order uses up no number.
                    v["order_id"] = "QZ" + std::to_string(100000 + orderIds.size() + 1);
                    orderIds.push_back(v["order_id"].asString());
                }
                return jsonAnswer(v);
            case Kind::Announcement:
                v["state"] = true;
                v["data"]["title"] = title;
                v["data"]["content"] = content;
                return jsonAnswer(v);
            case Kind::Unknown:
                v["state"] = false;
                v["msg"] = "unknown request";
                return jsonAnswer(v);
            // The three statistics kinds get a bare success.
            default:
                v["state"] = true;
                return jsonAnswer(v);
        }
    }
};

IntegrationApiPeer::IntegrationApiPeer(HttpPeer& peer, Options options)
    : peer_(peer), options_(std::move(options)), state_(std::make_shared<State>()) {
    // Must come before addHandler, because the peer may already be serving and a request can
    // arrive as soon as the route exists.
    state_->options = options_;
    std::weak_ptr<State> weak = state_;
    // The weak pointer lets the route outlive this object: once the state is gone, requests get
    // 503. Capturing a shared_ptr would keep the state alive as long as the route.
    peer_.addHandler(options_.path, [weak](const HttpRequest& req) {
        auto s = weak.lock();
        return s ? s->onRequest(req) : HttpResponse{503, {}, ""};
    });
}

std::string IntegrationApiPeer::base() const { return peer_.url(options_.path); }

// Holds for all later orders until changed; an empty msg makes the peer accept orders again.
void IntegrationApiPeer::refuseOrders(const std::string& msg) {
    std::lock_guard<std::mutex> lk(state_->mu);
    state_->refusal = msg;
}

void IntegrationApiPeer::setAnnouncement(const std::string& title, const std::string& content) {
    std::lock_guard<std::mutex> lk(state_->mu);
    state_->title = title;
    state_->content = content;
}

// Stays in force for every later call of this kind, Unknown included, until another response
// replaces it.
void IntegrationApiPeer::setResponse(IntegrationApiCall::Kind kind, HttpResponse response) {
    std::lock_guard<std::mutex> lk(state_->mu);
    state_->responses[kind] = std::move(response);
}

// Returns a copy made under the lock, so the caller can walk it while new requests arrive.
std::vector<IntegrationApiCall> IntegrationApiPeer::calls() const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->calls;
}

std::vector<std::string> IntegrationApiPeer::faults() const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->faults;
}

std::vector<std::string> IntegrationApiPeer::orderIds() const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->orderIds;
}

// Counts all calls since construction, not since this wait began, so it returns at once when
// enough are already recorded. False means the bound passed first.
bool IntegrationApiPeer::waitForCalls(std::size_t count, std::chrono::milliseconds bound) const {
    std::unique_lock<std::mutex> lk(state_->mu);
    return state_->cv.wait_for(lk, bound, [&] { return state_->calls.size() >= count; });
}

// The inner MD5 is the value a client sends as key, the outer one its sign. With ts "1700" and r
// "42" the key is the MD5 of "170042", joined without a separator.
std::string IntegrationApiPeer::sign(const std::string& ts, const std::string& r, const std::string& constant) {
    return peercrypto::md5Hex(peercrypto::md5Hex(ts + r) + constant);
}

// ac matters just for role statistics; the other kinds have one fixed list.
std::vector<std::string> IntegrationApiPeer::parameterOrder(IntegrationApiCall::Kind kind, const std::string& ac) {
    switch (kind) {
        case Kind::Order:
            return {"channel", "ct",        "ac",       "amount",     "user_id",          "game_id", "game_name",
                    "server_id", "role_id", "notify_url", "callback_info", "key",      "sign",    "version",
                    "platform", "platform_version", "t", "game_version", "screen",     "os",      "os_version",
                    "model",    "net",       "operators", "location",  "idfa",             "utma"};
        case Kind::RoleStatistics:
            // A role_level call sends new_level in the place where the other role calls send
            // role_level. game_version is expected twice, on both sides of vip_level.
            return {"ac",         "channel",  "user_id",      "game_id",  "game_name",
                    "role_id",    "role_name", ac == "role_level" ? "new_level" : "role_level",
                    "server_id",  "server_name", "utma",      "screen",   "model",
                    "os_version", "net",       "operators",   "location", "game_version",
                    "vip_level",  "game_version", "platform_version", "version", "os",
                    "key",        "sign",      "idfa",        "balance"};
        case Kind::SdkStatistics:
            return {"ac",  "channel", "user_id",  "game_id", "game_name",        "utma",    "screen",
                    "model", "os",    "net",      "operators", "location",       "idfa",    "platform_version",
                    "version", "os_version", "key", "sign",    "game_version"};
        case Kind::GoldStatistics:
            return {"channel", "ac", "user_id", "use_gold", "access_flag", "key", "sign", "utma"};
        case Kind::Announcement:
            return {"ac", "channel", "game_id", "game_version", "utma"};
        case Kind::Unknown:
            break;
    }
    return {};
}

}  // namespace qz::test
