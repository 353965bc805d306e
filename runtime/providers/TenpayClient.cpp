/*
 * Holds accepted payments in a list and settles each by a URL that carries its token. pay checks
 * the dictionary and appends; openResultURL fills in the newest payment's URL and opens it into
 * the application; handleURL finds the payment by sp_data, removes it and calls its finish
 * operation. Refusals are recorded as well as successes, so the records show what was tried.
 */
#include "runtime/providers/TenpayClient.h"

#include <algorithm>

#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSError.h"
#include "runtime/foundation/URLEscaping.h"
#include "runtime/providers/ProviderRecords.h"
#include "runtime/providers/ProviderResultURL.h"
#include "runtime/uikit/UIApplication.h"

namespace {

constexpr const char* kProvider = "tenpay";
// The order matters twice: pay names the first missing key in it, and the record lists its fields
// in it.
const char* const kKeys[] = {TenpayClient::kTokenId, TenpayClient::kBargainorId, TenpayClient::kNotifyURL,
                             TenpayClient::kPayDelegate, TenpayClient::kPayDidFinishSelector};

std::string textOf(const Json::Value& dictionary, const char* key) {
    const Json::Value& v = qz::json::member(dictionary, key);
    // A value of another type, such as the number 5, reads as "" and so counts as missing.
    return v.isString() ? v.asString() : "";
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains `from` cannot
    // keep the loop running forever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

TenpayClient& TenpayClient::shared() {
    static TenpayClient client;
    return client;
}

void TenpayClient::openStorePage() {
    ProviderRecords::add(kProvider, "store-page", {});
}

bool TenpayClient::pay(const Json::Value& dictionary, FinishCallback finish,
                       std::shared_ptr<const NSError>* error) {
    // The first reason found wins: client not available, then a set refusal, then the first
    // missing key. Empty means accepted.
    std::string refusal;
    if (!available_) refusal = "未安装财付通客户端";
    if (refusal.empty() && !refusal_.empty()) refusal = refusal_;
    for (const char* key : kKeys) {
        if (refusal.empty() && textOf(dictionary, key).empty()) refusal = std::string("缺少参数：") + key;
    }
    ProviderRecords::Fields fields;
    for (const char* key : kKeys) fields.emplace_back(key, textOf(dictionary, key));
    fields.emplace_back("accepted", refusal.empty() ? "yes" : refusal);
    // Recorded before the early return so that refused payments show up too, with the reason as
    // the value of "accepted".
    ProviderRecords::add(kProvider, "pay", std::move(fields));
    if (!refusal.empty()) {
        if (error) *error = NSError::errorWithDomain("qz.provider.tenpay", 1, refusal);
        return false;
    }
    const std::string token = textOf(dictionary, kTokenId);
    // A second payment with the same token replaces the first, whose finish is never called.
    // Tokens thus stay unique in the list, and handleURL can stop at the first match.
    std::erase_if(payments_, [&](const Payment& p) { return p.tokenId == token; });
    payments_.push_back(Payment{token, textOf(dictionary, kNotifyURL), std::move(finish)});
    // Clears what an earlier failed call may have left in the caller's variable.
    if (error) error->reset();
    return true;
}

std::optional<std::string> TenpayClient::resultURL(std::int32_t retcode, const std::string& retmsg) const {
    if (payments_.empty()) return std::nullopt;
    const Payment& p = payments_.back();
    std::string url = p.notifyURL;
    // A notify URL ending in ?result=${result}&retcode=${retcode} becomes
    // ?result=success&retcode=0 for code 0, and ?result=fail&retcode=5 for code 5.
    replaceAll(url, "${result}", retcode == 0 ? "success" : "fail");
    replaceAll(url, "${retcode}", std::to_string(retcode));
    replaceAll(url, "${retmsg}", qz::url::escapeComponent(retmsg));
    replaceAll(url, "${sp_data}", qz::url::escapeComponent(p.tokenId));
    return url;
}

bool TenpayClient::openResultURL(std::int32_t retcode, const std::string& retmsg) {
    auto url = resultURL(retcode, retmsg);
    if (!url) return false;
    // Has to come before the URL is opened: opening it can reach handleURL, which erases the
    // payment that back() names here.
    ProviderRecords::add(kProvider, "result",
                         {{"sp_data", payments_.back().tokenId},
                          {"retcode", std::to_string(retcode)},
                          {"retmsg", retmsg},
                          {"url", *url}});
    return UIApplication::sharedApplication()->simulateOpenURL(*url, "qz.provider.tenpay");
}

bool TenpayClient::handleURL(const std::string& url) {
    auto values = ProviderResultURL::parse(url, "payresult", {"result", "retcode", "retmsg", "sp_data"},
                                           {"result", "retcode", "retmsg", "sp_data"});
    std::optional<std::int32_t> code;
    if (values) code = ProviderResultURL::parseInt32((*values)["retcode"]);
    // Stays at end() for a refused URL, a retcode that is no integer and an unknown token, so one
    // branch below serves all three.
    auto payment = payments_.end();
    if (code) {
        const std::string& token = (*values)["sp_data"];
        payment = std::find_if(payments_.begin(), payments_.end(),
                               [&](const Payment& p) { return p.tokenId == token; });
    }
    if (payment == payments_.end()) {
        ProviderRecords::add(kProvider, "handle-url",
                             {{"url", ProviderResultURL::forRecord(url)}, {"handled", "no"}});
        return false;
    }
    const std::string retmsg = (*values)["retmsg"];
    ProviderRecords::add(
        kProvider, "handle-url",
        {{"url", url}, {"handled", "yes"}, {"retcode", std::to_string(*code)}, {"retmsg", retmsg}});
    // The operation is moved out and the payment erased before the call, so `finish` may start a
    // new payment: that can reallocate the list, and the iterator is no longer used by then.
    FinishCallback finish = std::move(payment->finish);
    payments_.erase(payment);
    Json::Value details(Json::objectValue);
    details["retmsg"] = retmsg;
    if (finish) finish(*code, details);
    return true;
}

// Back to the state of a new client, with open payments dropped and their finish operations not
// called.
void TenpayClient::reset() {
    available_ = true;
    refusal_.clear();
    payments_.clear();
}
