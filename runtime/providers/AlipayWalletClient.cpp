/*
 * Keeps at most one pending order and turns a status into the wallet's answer for it, either
 * through the order's own callback or as a return URL opened into the application. Both ways take
 * their dictionary from resultFor. The callback way ends the order at once, while on the URL way
 * it ends when processOrderWithPaymentResult accepts the URL. Orders and results are put in
 * ProviderRecords before a callback or the application hears of them. The pending order and the
 * key file's path are the only state.
 */
#include "runtime/providers/AlipayWalletClient.h"

#include <openssl/crypto.h>

#include <fstream>
#include <sstream>

#include "runtime/foundation/Crypto.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/URLEscaping.h"
#include "runtime/providers/ProviderRecords.h"
#include "runtime/providers/ProviderResultURL.h"
#include "runtime/uikit/UIApplication.h"

namespace {

constexpr const char* kProvider = "wallet";
constexpr std::size_t kMaxKeyFile = 64 * 1024;

// Drops a trailing &name="value" from `text`; false (text unchanged) when it does not end so.
bool dropTrailingField(std::string& text, const std::string& name) {
    // The size check keeps `text.size() - 2` below from wrapping around.
    if (text.size() < 2 || text.back() != '"') return false;
    // The search starts just before the closing quote, so it finds the opening quote of the last
    // value. For a="1"&sign="x" that is index 11; the prefix &sign= takes 6 characters, so the
    // text is cut to 5, leaving a="1".
    const std::size_t open = text.rfind('"', text.size() - 2);
    const std::string prefix = "&" + name + "=";
    if (open == std::string::npos || open < prefix.size() ||
        text.compare(open - prefix.size(), prefix.size(), prefix) != 0)
        return false;
    text.resize(open - prefix.size());
    return true;
}

// The order without the merchant's own sign pair, which the wallet replaces by its own.
std::string orderContent(const std::string& order) {
    // The two fields may come in either order, and the last one has to go first. Each try works on
    // a fresh copy, so an order that ends in only one of them comes back whole.
    for (const auto& [first, second] : {std::pair{"sign", "sign_type"}, std::pair{"sign_type", "sign"}}) {
        std::string t = order;
        if (dropTrailingField(t, second) && dropTrailingField(t, first)) return t;
    }
    return order;
}

// Reads the key, signs and wipes the key text. "" when there is no key or it cannot be used.
std::string signatureOf(const std::string& keyFile, const std::string& content) {
    if (keyFile.empty()) return "";
    std::string pem;
    {
        std::ifstream in(keyFile, std::ios::binary);
        std::ostringstream text;
        // A file that does not open leaves the text empty, which ends in the unsigned branch
        // below.
        if (in) text << in.rdbuf();
        pem = text.str();
    }
    std::optional<std::string> sig;
    if (!pem.empty() && pem.size() <= kMaxKeyFile) sig = Crypto::rsaSha1Sign(pem, content);
    // Stands before the check of sig so that the text is overwritten on both ways out.
    OPENSSL_cleanse(pem.data(), pem.size());
    if (!sig) {
        NSLog("wallet stand-in: the signing key file %s cannot be used; the result goes unsigned",
              keyFile.c_str());
        return "";
    }
    return Crypto::base64Encode(*sig);
}

ProviderRecords::Fields fieldsOf(const Json::Value& dic) {
    // A const lookup of an absent name gives a null value, whose asString is "", so each of the
    // three fields is present in the record.
    return {{"resultStatus", dic["resultStatus"].asString()},
            {"memo", dic["memo"].asString()},
            {"result", dic["result"].asString()}};
}

}  // namespace

AlipayWalletClient& AlipayWalletClient::shared() {
    static AlipayWalletClient client;
    return client;
}

void AlipayWalletClient::payOrder(const std::string& orderString, const std::string& scheme,
                                  ResultCallback callback) {
    ProviderRecords::add(kProvider, "pay", {{"order", orderString}, {"scheme", scheme}});
    // Replacing the order also destroys the earlier one's callback.
    pending_ = Order{orderString, scheme, std::move(callback)};
}

std::optional<Json::Value> AlipayWalletClient::resultFor(std::int32_t status, const std::string& memo) const {
    if (!pending_) return std::nullopt;
    Json::Value dic(Json::objectValue);
    dic["resultStatus"] = std::to_string(status);
    dic["memo"] = memo;
    std::string result;
    if (status == 9000) {
        const std::string content = orderContent(pending_->orderString);
        // An empty signature still leaves the sign field in place, as sign="".
        result = content + "&sign_type=\"RSA\"&sign=\"" + signatureOf(keyFile_, content) + "\"";
    }
    dic["result"] = result;
    return dic;
}

bool AlipayWalletClient::completeWithCallback(std::int32_t status, const std::string& memo) {
    auto dic = resultFor(status, memo);
    if (!dic) return false;
    auto fields = fieldsOf(*dic);
    // Puts "how" ahead of the dictionary's fields, since records keep their fields in order.
    fields.insert(fields.begin(), {"how", "callback"});
    ProviderRecords::add(kProvider, "result", std::move(fields));
    // The callback is taken out and the order cleared before the call, so a callback that pays
    // again sets a new pending order that is not wiped afterwards.
    ResultCallback callback = std::move(pending_->callback);
    pending_.reset();
    if (callback) callback(*dic);
    return true;
}

std::optional<std::string> AlipayWalletClient::resultURL(std::int32_t status, const std::string& memo) const {
    auto dic = resultFor(status, memo);
    if (!dic) return std::nullopt;
    // pending_ is set here, because resultFor gives nothing without it.
    return pending_->scheme + "://safepay?" +
           qz::url::joinQuery({{"resultStatus", (*dic)["resultStatus"].asString()},
                               {"memo", (*dic)["memo"].asString()},
                               {"result", (*dic)["result"].asString()}},
                              true);
}

bool AlipayWalletClient::openResultURL(std::int32_t status, const std::string& memo) {
    // The dictionary is built here for the record and a second time inside resultURL, so a 9000
    // result reads the key file twice.
    auto dic = resultFor(status, memo);
    auto url = resultURL(status, memo);
    if (!dic || !url) return false;
    auto fields = fieldsOf(*dic);
    fields.insert(fields.begin(), {"how", "url"});
    ProviderRecords::add(kProvider, "result", std::move(fields));
    // pending_ is left alone here: a URL the application does not take leaves the order waiting,
    // and the command can be tried again.
    return UIApplication::sharedApplication()->simulateOpenURL(*url, "qz.provider.wallet");
}

bool AlipayWalletClient::processOrderWithPaymentResult(const std::string& url,
                                                       const ResultCallback& callback) {
    std::optional<std::map<std::string, std::string>> values;
    if (pending_)
        values = ProviderResultURL::parse(url, "safepay", {"resultStatus", "memo", "result"},
                                          {"resultStatus", "memo", "result"});
    // The parser checks names and form only, so the status is checked here: "9000" passes, "ok"
    // turns the whole URL down.
    if (values && !ProviderResultURL::parseInt32((*values)["resultStatus"])) values.reset();
    if (!values) {
        ProviderRecords::add(kProvider, "handle-url",
                             {{"url", ProviderResultURL::forRecord(url)}, {"handled", "no"}});
        return false;
    }
    Json::Value dic(Json::objectValue);
    for (const auto& [name, value] : *values) dic[name] = value;
    auto fields = fieldsOf(dic);
    fields.insert(fields.begin(), {{"url", ProviderResultURL::forRecord(url)}, {"handled", "yes"}});
    ProviderRecords::add(kProvider, "handle-url", std::move(fields));
    // The order is over before the call, and the callback given with payOrder is dropped unheard:
    // on this way only the argument is called.
    pending_.reset();
    if (callback) callback(dic);
    return true;
}

// Drops a pending order without calling its callback. With the path gone, later 9000 results carry
// an empty signature until a key file is set again.
void AlipayWalletClient::reset() {
    pending_.reset();
    keyFile_.clear();
}
