#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSError;

// Stand-in of the Tenpay wallet's client library. The recharge screen asks whether the client is there, opens
// its store page, and pays with a dictionary; the facade hands it the result URL, after which that payment's
// finish operation hears the return code and {"retmsg"}.
//
// The pay dictionary is a JSON object of texts under the library's key constants (below). "pay_delegate" and
// "pay_did_finish_selector" name the receiver and its operation, as texts for the records; the operation
// itself is passed beside the dictionary as `finish` (which should hold its receiver weakly).
//
// A payment is refused (false, with an error whose description is for the player) when the client is not
// available, when a test or the driver set a refusal, or when a key is missing or not a non-empty text.
// Accepted payments stay open until their result URL arrives: the payment's "client_notifyurl" with
// ${result} ("success" for code 0, else "fail"), ${retcode}, ${retmsg} and ${sp_data} (the payment's
// token_id) filled in, each escaped as a URL component. handleURL reads it strictly: host "payresult",
// exactly the four names once each, retcode a 32-bit integer, and sp_data naming an open payment of this
// process.
//
// Records (provider "tenpay"): "store-page" {}; "pay" {the five keys in the order below, accepted ("yes" or
// the refusal)}; "result" {sp_data, retcode, retmsg, url}; "handle-url" {url, handled[, retcode, retmsg]}.
// Main thread only.
class TenpayClient {
  public:
    static constexpr const char* kTokenId = "token_id";
    static constexpr const char* kBargainorId = "bargainor_id";
    static constexpr const char* kNotifyURL = "client_notifyurl";
    static constexpr const char* kPayDelegate = "pay_delegate";
    static constexpr const char* kPayDidFinishSelector = "pay_did_finish_selector";

    using FinishCallback = std::function<void(std::int32_t retcode, const Json::Value& details)>;

    static TenpayClient& shared();

    bool isClientAvailable() const { return available_; }
    void openStorePage();
    bool pay(const Json::Value& dictionary, FinishCallback finish,
             std::shared_ptr<const NSError>* error = nullptr);
    // False (nothing called) for anything but a result of an open payment; otherwise that payment is over.
    bool handleURL(const std::string& url);

    // --- tests and the UI driver ---
    void setClientAvailable(bool available) { available_ = available; }
    // A description to refuse every payment with; "" accepts again.
    void setRefusal(std::string description) { refusal_ = std::move(description); }
    bool hasOpenPayment() const { return !payments_.empty(); }
    // The result URL of the latest open payment; none without one.
    std::optional<std::string> resultURL(std::int32_t retcode, const std::string& retmsg) const;
    // That URL opened into the application. False without an open payment or when the application refuses it.
    bool openResultURL(std::int32_t retcode, const std::string& retmsg);

    void reset();

  private:
    struct Payment {
        std::string tokenId, notifyURL;
        FinishCallback finish;
    };
    bool available_ = true;
    std::string refusal_;
    std::vector<Payment> payments_;  // oldest first
};
