#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class UIViewController;

// The build's channel constants, filled by the channel layer. A text may be nil (no value) apart from "": a
// nil channel id lets the front end read its own, and nil texts go out as empty values.
class QxIntegratedSDKInitInfo {
  public:
    std::optional<std::string> appId;   // the front end's game id
    std::optional<std::string> appKey;  // client secret of recharges, key of the sign-in check; never logged
    std::optional<std::string> pulicKey, merchantId, md5Key, gameContact;  // not read
    std::optional<std::string> ccFromId;
    bool supportCustomUserSystem = false, longConnection = false, onlySupportIphone = false,
         autoRotate = false;
    Json::Value customUserArray{Json::arrayValue};  // not read
    std::optional<std::string> gameIdForXv;         // game id of the integration API requests
    std::optional<std::string> gameNameForXv;       // game name of the integration API requests
    std::int32_t orientation = 0;                   // 1 portrait, 2 upside down, 3 and 4 landscape
    std::weak_ptr<UIViewController> viewController;
    std::int32_t assitiveLocation = 0;  // floating-button location code 1 to 8
    bool debugMode = false;             // the front end's debug flag; request logging here
    std::optional<std::string> weixinAppId;

    bool isSupportCustomUserSystem() const { return supportCustomUserSystem; }
    bool isLongConnection() const { return longConnection; }
    bool isAutoRotate() const { return autoRotate; }
    bool isDebugMode() const { return debugMode; }
};
