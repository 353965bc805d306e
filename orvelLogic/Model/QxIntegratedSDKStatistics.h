#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

// Entry points of the role and gold statistics; nothing calls them yet.
class QxIntegratedSDKStatistics {
  public:
    // statisticsType 0 "role_add", 1 "role_login", 2 "role_level", any other "". Marks the sign-in as
    // succeeded now; "use_time" (seconds since the sign-in request) stays in the dictionary and is not sent.
    static void requestGameRoleStatisticsWithRoleId(const std::string& roleId, const std::string& roleName,
                                                    const std::string& roleLevel, const std::string& serverId,
                                                    const std::string& serverName,
                                                    const std::string& vipLevel, const std::string& balance,
                                                    std::int32_t statisticsType);
    static void requestGamePaymentStatisticsWithAmount(std::int32_t amount);

    // The dictionary the role statistics are made from.
    static Json::Value roleStatisticsDictionary(const std::string& roleId, const std::string& roleName,
                                                const std::string& roleLevel, const std::string& serverId,
                                                const std::string& serverName, const std::string& vipLevel,
                                                const std::string& balance, std::int32_t statisticsType);
};
