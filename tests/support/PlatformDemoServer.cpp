/*
 * Answers the account API from memory. The constructor settles the default keys, sets both peers
 * up on one HttpPeer and then has install() register an answerer for each request type it handles.
 * An answerer gets the decoded call, reads its fields by position, consults the shared Accounts
 * under its mutex and wraps the result with success() or refusal(). The answerers hold Accounts
 * only weakly, so each has a fallback for when it is gone. The initialisation answer names plain
 * addresses, which install() registers on the HttpPeer itself.
 */
#include "tests/support/PlatformDemoServer.h"

#include <cctype>
#include <ctime>
#include <map>
#include <mutex>
#include <random>

#include "qz/BuildSettings.h"
#include "tests/support/PeerJson.h"

namespace qz::test {

namespace {

HttpPeer::Options peerOptions(int port) {
    HttpPeer::Options o;
    o.port = port;
    return o;
}

std::string nowText() {
    return std::to_string(static_cast<long long>(std::time(nullptr)));
}

HttpResponse success(const Json::Value& data) {
    Json::Value v;
    v["code"] = 0;
    v["data"] = data;
    return jsonAnswer(v);
}

HttpResponse refusal(const std::string& message) {
    Json::Value v;
    v["code"] = 1;
    v["data"]["message"] = message;
    return jsonAnswer(v);
}

// A request may carry fewer fields than an answerer expects; a missing one reads as empty instead
// of indexing past the end.
std::string field(const PlatformApiCall& call, std::size_t i) {
    return i < call.fields.size() ? call.fields[i] : std::string();
}

// Form-style escaping for the wallet order string (the client unescapes it).
std::string escapeAll(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned because std::isalnum is undefined for negative values and c >> 4
    // must stay within 0 to 15. A quote, 0x22, becomes %22 and an equals sign, 0x3D, becomes %3D.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

// State shared by the answerers and setInitNotice(). mu guards all the other fields, and an
// Account reference may be used only while it is held.
struct PlatformDemoServer::Accounts {
    struct Account {
        long long uid = 0;
        std::string password, phone;
    };
    std::mutex mu;
    std::map<std::string, Account> byName;
    long long nextUid = 10001;
    long long nextOrder = 1;
    int noticeType = 0;
    std::string noticeTitle = "公告", noticeContent = "欢迎";
    std::mt19937 random{std::random_device{}()};

    // Does not lock: the caller must already hold mu, because drawing changes the generator. mu is
    // not recursive, so locking here would take it twice in the answerer of type 12. Both ends of
    // the distribution are included, so 0 to 35 covers the 36 characters.
    std::string randomText(std::size_t n) {
        static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
        std::uniform_int_distribution<int> pick(0, 35);
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += alphabet[pick(random)];
        return out;
    }
};

PlatformDemoServer::PlatformDemoServer() : PlatformDemoServer(Options{}) {}

// Relies on the declaration order in the class: options_ has taken over the argument before http_
// reads the port from it.
PlatformDemoServer::PlatformDemoServer(Options options)
    : options_(std::move(options)),
      http_(peerOptions(options_.port)),
      accounts_(std::make_shared<Accounts>()) {
    // An empty option means the build setting. This has to be settled before the peers below are
    // given the values.
    if (options_.appKey.empty()) options_.appKey = qz::settings::kPlatformAppKey;
    if (options_.orderSignKey.empty()) options_.orderSignKey = qz::settings::kOrderSignKey;
    if (options_.statsSignKey.empty()) options_.statsSignKey = qz::settings::kStatsSignKey;
    if (options_.gameId.empty()) options_.gameId = qz::settings::kChannelAppId;
    PlatformApiPeer::Options api;
    api.gameId = options_.gameId;
    api.fromId = options_.fromId;
    api.clientSecret = options_.appKey;
    // Must be set before install(), which copies walletPublicKey_ into the wallet answerer.
    api.walletPublicKey = walletPublicKey_ =
        options_.walletPublicKey.empty() ? "DEMO-PUBLIC-KEY" : options_.walletPublicKey;
    api_ = std::make_unique<PlatformApiPeer>(http_, api);
    integration_ = std::make_unique<IntegrationApiPeer>(
        http_, IntegrationApiPeer::Options{"/platform_api/", options_.orderSignKey, options_.statsSignKey});
    install();
}

// Members are destroyed in reverse order, so accounts_ is released while http_ still exists. A
// request answered in between finds its weak pointer empty and takes the fallback; one already
// running keeps Accounts alive through its own lock().
PlatformDemoServer::~PlatformDemoServer() = default;

std::string PlatformDemoServer::server() const {
    return "http://127.0.0.1:" + std::to_string(http_.port());
}

std::vector<std::string> PlatformDemoServer::faults() const {
    std::vector<std::string> out = api_->faults();
    for (auto& f : integration_->faults()) out.push_back("integration " + f);
    return out;
}

// The three values change under one lock, so an initialisation answer cannot mix an old title with
// new content.
void PlatformDemoServer::setInitNotice(int type, const std::string& title, const std::string& content) {
    std::lock_guard<std::mutex> lk(accounts_->mu);
    accounts_->noticeType = type;
    accounts_->noticeTitle = title;
    accounts_->noticeContent = content;
}

void PlatformDemoServer::install() {
    std::weak_ptr<Accounts> weak = accounts_;
    const std::string appKey = options_.appKey;

    // Login and registration answers share their form: the sign is what the channel layer recomputes.
    auto signedIn = [appKey](const std::string& name, const Accounts::Account& a, const char* message) {
        Json::Value d;
        // Taken once, because the timestamp field and the sign must carry the same text.
        const std::string ts = nowText();
        d["uid"] = Json::Int64(a.uid);
        d["old_uid"] = std::to_string(a.uid);
        d["name"] = name;
        d["phone"] = a.phone;
        d["timestamp"] = ts;
        // The parts are joined without separators: uid 10001 at time 1700000000 signs
        // "100011700000000" followed by the application key.
        d["sign"] = PlatformApiPeer::md5(std::to_string(a.uid) + ts + appKey);
        d["message"] = message;
        return success(d);
    };

    api_->setAnswerer(10, [weak, signedIn](const PlatformApiCall& call) {
        // Declared before the lock guard, so the mutex is released before this reference, possibly
        // the last one, goes away. The other answerers keep the same order.
        auto accounts = weak.lock();
        const std::string name = field(call, 0), password = field(call, 1);
        if (!accounts || name.empty() || password.empty()) return refusal("用户名或密码不能为空");
        std::lock_guard<std::mutex> lk(accounts->mu);
        // The check has to come before operator[], which would create the account and make every
        // name look taken.
        if (accounts->byName.count(name)) return refusal("用户名已存在");
        Accounts::Account& a = accounts->byName[name];
        a.uid = accounts->nextUid++;
        a.password = password;
        return signedIn(name, a, "注册成功");
    });
    api_->setAnswerer(0, [weak, signedIn](const PlatformApiCall& call) {
        auto accounts = weak.lock();
        if (!accounts) return refusal("服务不可用");
        std::lock_guard<std::mutex> lk(accounts->mu);
        auto it = accounts->byName.find(field(call, 0));
        // An unknown name and a wrong password get the same answer. The end() test comes first, as
        // the iterator may not be dereferenced otherwise.
        if (it == accounts->byName.end() || it->second.password != field(call, 1))
            return refusal("用户名或密码错误");
        return signedIn(it->first, it->second, "登录成功");
    });
    api_->setAnswerer(5, [weak](const PlatformApiCall& call) {
        auto accounts = weak.lock();
        if (!accounts) return refusal("服务不可用");
        std::lock_guard<std::mutex> lk(accounts->mu);
        // The name is field 1 here, not field 0 as in login and registration; the old password
        // follows in field 2 and the new one in field 3.
        auto it = accounts->byName.find(field(call, 1));
        if (it == accounts->byName.end() || it->second.password != field(call, 2))
            return refusal("原密码错误");
        it->second.password = field(call, 3);
        Json::Value d;
        d["message"] = "修改成功";
        return success(d);
    });
    api_->setAnswerer(12, [weak](const PlatformApiCall&) {
        auto accounts = weak.lock();
        if (!accounts) return refusal("服务不可用");
        std::lock_guard<std::mutex> lk(accounts->mu);
        Json::Value d;
        d["secret"] = accounts->randomText(16);
        d["message"] = "验证码已发送";
        return success(d);
    });

    // Read after http_ has been constructed, then copied into the answerer, so that the addresses
    // it hands out carry this server's port.
    const std::string base = server();
    api_->setAnswerer(1, [base, weak](const PlatformApiCall&) {
        Json::Value c;
        c["game"] = base + "/game";
        Json::Value info;
        info["name"] = "客服电话";
        info["number"] = "400-000-0000";
        c["service"]["info"].append(info);
        c["list"] = Json::Value(Json::arrayValue);
        c["money"]["prompt"] = "1元=10元宝";
        // Ids follow the order of the list, from 1 for the first way to 7 for the last.
        int id = 1;
        for (const char* way :
             {"支付宝", "储蓄卡", "信用卡", "微信支付", "移动卡充值", "联通卡充值", "电信卡充值"}) {
            Json::Value w;
            w["id"] = id++;
            w["name"] = way;
            w["message"] = "";
            w["view"] = 0;
            c["money"]["list"].append(w);
        }
        // Read afresh for each request, so a later setInitNotice() takes effect without installing
        // again. Without Accounts the answer simply has no notice.
        if (auto accounts = weak.lock()) {
            std::lock_guard<std::mutex> lk(accounts->mu);
            c["notice"]["type"] = accounts->noticeType;
            c["notice"]["title"] = accounts->noticeTitle;
            c["notice"]["content"] = accounts->noticeContent;
        }
        // Each key doubles as a path, so a key added here also needs a response registered at the
        // end of install().
        for (const char* key : {"libao", "mylibao", "receivelibao", "xsk", "receivexsk", "bbs", "gonglue"})
            c[key] = base + "/" + key;
        c["use_sft"] = 0;
        Json::Value d;
        d["config"] = c;
        return success(d);
    });

    // Orders, as the recharge screens read them.
    auto nextOrder = [weak]() {
        // Locks mu itself and so must not be called by code that already holds it. One counter
        // serves all order types: DEMO1 may be a wallet order and DEMO2 a card order.
        auto accounts = weak.lock();
        if (!accounts) return std::string("0");
        std::lock_guard<std::mutex> lk(accounts->mu);
        return "DEMO" + std::to_string(accounts->nextOrder++);
    };
    auto randomText = [weak](std::size_t n) {
        auto accounts = weak.lock();
        if (!accounts) return std::string(n, '0');
        std::lock_guard<std::mutex> lk(accounts->mu);
        return accounts->randomText(n);
    };
    const std::string walletKey = walletPublicKey_;
    api_->setAnswerer(16, [walletKey, nextOrder, randomText](const PlatformApiCall& call) {
        // With "6" in field 1 the first order reads
        // partner="demo"&out_trade_no="DEMO1"&total_fee="6". It is escaped as a whole, its
        // separators included, before walletAnswer() enciphers it under a fresh random text.
        const std::string content =
            "partner=\"demo\"&out_trade_no=\"" + nextOrder() + "\"&total_fee=\"" + field(call, 1) + "\"";
        return success(
            PlatformApiPeer::walletAnswer(escapeAll(content), "demo-sign", randomText(10), walletKey));
    });
    api_->setAnswerer(17, [nextOrder](const PlatformApiCall&) {
        Json::Value d;
        d["token_id"] = nextOrder();
        d["bargainor_id"] = "demo";
        return success(d);
    });
    api_->setAnswerer(18, [nextOrder](const PlatformApiCall&) {
        Json::Value d;
        d["tn"] = nextOrder();
        return success(d);
    });
    // The three types differ only in number; each registration copies nextOrder, but the copies
    // share the counter in Accounts.
    for (int type : {19, 20, 21}) {
        api_->setAnswerer(type, [nextOrder](const PlatformApiCall&) {
            Json::Value d;
            d["order_id"] = nextOrder();
            d["message"] = "订单已提交";
            return success(d);
        });
    }
    api_->setAnswerer(22, [nextOrder, randomText](const PlatformApiCall&) {
        // The inner pay request, which wechatAnswer() enciphers under the random text passed with
        // it; success() then adds the usual outer code and data.
        Json::Value pay;
        pay["retcode"] = 0;
        pay["appid"] = "wxdemo";
        pay["partnerid"] = "demo";
        pay["prepayid"] = nextOrder();
        pay["noncestr"] = randomText(16);
        pay["timestamp"] = Json::Int64(std::time(nullptr));
        pay["package"] = "Sign=WXPay";
        pay["sign"] = "demo-sign";
        return success(PlatformApiPeer::wechatAnswer(randomText(10), pay));
    });

    // The plain addresses of the initialisation answer.
    Json::Value none;
    // Both list addresses share this answer: not viewable and an empty array, not null, under
    // "libao".
    none["isview"] = 0;
    none["libao"] = Json::Value(Json::arrayValue);
    http_.addResponse("/libao", jsonAnswer(none));
    http_.addResponse("/mylibao", jsonAnswer(none));
    for (const char* path : {"/receivelibao", "/xsk", "/receivexsk"}) {
        Json::Value v;
        v["code"] = 0;
        v["message"] = "领取成功";
        http_.addResponse(path, jsonAnswer(v));
    }
    for (const char* path : {"/bbs", "/gonglue", "/game"})
        http_.addResponse(
            path, HttpResponse{200, {{"Content-Type", "text/html"}}, "<html><body>demo</body></html>"});
}

}  // namespace qz::test
