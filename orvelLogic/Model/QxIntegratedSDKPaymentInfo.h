#pragma once

#include <optional>
#include <set>
#include <string>

// One payment request, filled by the channel layer. Texts may be nil apart from "": a nil customUId leaves
// the current user as it is, "" replaces it.
class QxIntegratedSDKPaymentInfo {
  public:
    float amount = 0;                                            // yuan; 0 lets the player choose
    std::optional<std::string> orderTitle, productId, roleName;  // not read
    std::optional<std::string> roleId;
    std::optional<std::string> serverId;
    std::optional<std::string> serverName;
    std::optional<std::string> notifyURL;  // the game service's confirmation address
    std::optional<std::string> userInfo;   // pass-through text of the order
    std::optional<std::string> customUId;
    std::set<std::string> identifiers;  // not read
};
