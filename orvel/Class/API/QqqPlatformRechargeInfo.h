#pragma once

#include <optional>
#include <string>

// One recharge as the channel layer asks for it. A copy is a new record with every field copied.
struct QqqPlatformRechargeInfo {
    std::string roleId;
    std::string serverId;    // the order's area id
    std::string serverName;  // the order's area name
    std::string notifyURL;   // what the platform's server notifies after payment
    std::string userInfo;    // passed through as the order's callback info
    std::string clientSecret;
    float amount = 0;  // yuan; 0 or less lets the player choose
    // The channel's user id; with one the recharge needs no platform login.
    std::optional<std::string> customUserId;
};
