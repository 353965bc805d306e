#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Stand-in of the Alipay wallet's client library: the recharge screen pays an order through it and the facade
// hands it the wallet's result URL. Nothing leaves the process: an order stays pending until a test or the UI
// driver finishes it with a status, as the wallet app would.
//
// Results are dictionaries of three texts: "resultStatus" (an integer; 9000 paid), "memo" and "result". For
// 9000 the result text is the order's content (the order string without the merchant's own trailing
// &sign="..."&sign_type="..." pair) followed by &sign_type="RSA"&sign="<Base64 signature>", the signature
// RSA-SHA1 (PKCS #1 v1.5) over that content under the private key in the file named by setSigningKeyFile.
// No key is built in: without a usable key file the signature is empty, which the facade refuses as forged.
// The key is read from its file at each signing and never kept, shown or logged. Other statuses give an
// empty result text.
//
// Result URL (this stand-in's own form): <order's return scheme>://safepay?resultStatus=N&memo=M&result=R,
// each value escaped as a URL component. processOrderWithPaymentResult reads it strictly (ProviderResultURL).
//
// Records (ProviderRecords, provider "wallet"): "pay" {order, scheme}; "result" {how ("callback" or "url"),
// resultStatus, memo, result}; "handle-url" {url, handled ("yes"/"no")[, resultStatus, memo, result]}.
// Main thread only.
class AlipayWalletClient {
  public:
    using ResultCallback = std::function<void(const Json::Value& resultDic)>;

    static AlipayWalletClient& shared();

    // Hands an order over. It stays pending (a later order replaces it; the earlier's callback is never
    // called).
    void payOrder(const std::string& orderString, const std::string& scheme, ResultCallback callback);
    bool hasPendingOrder() const { return pending_.has_value(); }

    // The wallet app's result for the URL it opened into the application. False (nothing called) for a URL
    // that is not a wallet result or when no order is pending; otherwise the order is over and `callback`
    // gets the dictionary.
    bool processOrderWithPaymentResult(const std::string& url, const ResultCallback& callback);

    // --- tests and the UI driver: finishing the pending order as the wallet app would ---
    // The private key (PEM) that signs 9000 results; "" for none.
    void setSigningKeyFile(std::string path) { keyFile_ = std::move(path); }
    const std::string& signingKeyFile() const { return keyFile_; }
    // The result dictionary for the pending order; none without one.
    std::optional<Json::Value> resultFor(std::int32_t status, const std::string& memo) const;
    // Through the order's own callback; the order is over. False without a pending order.
    bool completeWithCallback(std::int32_t status, const std::string& memo);
    // The wallet's return URL for the pending order (which stays pending until the URL is processed).
    std::optional<std::string> resultURL(std::int32_t status, const std::string& memo) const;
    // That URL, opened into the application as every opened URL is (UIApplication). False without a pending
    // order or when the application does not take the URL.
    bool openResultURL(std::int32_t status, const std::string& memo);

    void reset();

  private:
    struct Order {
        std::string orderString, scheme;
        ResultCallback callback;
    };
    std::optional<Order> pending_;
    std::string keyFile_;
};
