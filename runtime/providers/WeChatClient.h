#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/providers/WeChatResponseDelegate.h"

// Stand-in of the WeChat client library: app-id registration, whether the app is there and can pay, pay
// requests, and result URLs turned into responses for a delegate.
//
// Result URL (this stand-in's own form): <scheme>://pay?kind=pay|message&errCode=N&errStr=TEXT, each value
// escaped as a URL component; the scheme is the one asked for, else the last app id registered (as the app
// returns to its caller). handleOpenURL reads it strictly (ProviderResultURL): exactly the three names once
// each, errCode a 32-bit integer.
//
// Records (provider "wechat"): "register" {appid} for every call; "pay" {appid, partnerid, prepayid,
// noncestr, timestamp, package, sign, sent ("yes"/"no")}; "result" {kind, errCode, errStr, url}; "handle-url"
// {url, handled[, kind, errCode, errStr]}. Main thread only.
class WeChatClient {
  public:
    struct PayRequest {
        std::string appId, partnerId, prepayId, nonceStr;
        std::int64_t timeStamp = 0;
        std::string package, sign;
    };

    static WeChatClient& shared();

    // Kept whatever it is; false for an empty id.
    bool registerApp(const std::string& appId);
    bool isAppInstalled() const { return installed_; }
    bool isAppSupportApi() const { return installed_ && supported_; }
    // False (the request is recorded, nothing more) when the app cannot take it.
    bool sendPayRequest(const PayRequest& request);
    // False for anything but a result URL; otherwise the delegate, if it is still there, gets the response.
    bool handleOpenURL(const std::string& url, const std::weak_ptr<WeChatResponseDelegate>& delegate);

    // --- tests and the UI driver ---
    void setAppInstalled(bool installed) { installed_ = installed; }
    void setAppSupportsApi(bool supported) { supported_ = supported; }
    const std::vector<std::string>& registeredAppIds() const { return registered_; }
    bool hasSentPayRequest() const { return sentPayRequests_ > 0; }
    // None when no scheme is given and no app id was registered.
    std::optional<std::string> resultURL(const WeChatResponse& response,
                                         const std::string& scheme = "") const;
    // That URL opened into the application. False without a URL or when the application refuses it.
    bool openResultURL(const WeChatResponse& response, const std::string& scheme = "");

    void reset();

  private:
    bool installed_ = true, supported_ = true;
    std::vector<std::string> registered_;
    int sentPayRequests_ = 0;
};
