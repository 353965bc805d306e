/*
 * Prepares role and gold statistics and passes them to a new request manager. The role path stamps
 * the sign-in time in the shared configuration, builds a dictionary that reads it back, then
 * sends; the payment path passes the amount on and touches no shared state.
 */
#include "orvelLogic/Model/QxIntegratedSDKStatistics.h"

#include <memory>

#include "orvelLogic/Model/QxIntegratedSDKConfiguration.h"
#include "orvelLogic/Util/network/QxURLRequestManager.h"
#include "runtime/foundation/NSDate.h"

Json::Value QxIntegratedSDKStatistics::roleStatisticsDictionary(
    const std::string& roleId, const std::string& roleName, const std::string& roleLevel,
    const std::string& serverId, const std::string& serverName, const std::string& vipLevel,
    const std::string& balance, std::int32_t statisticsType) {
    static const char* const kTypes[] = {"role_add", "role_login", "role_level"};
    Json::Value dictionary(Json::objectValue);
    // The range test keeps a type such as -1 or 3 from reading outside the table.
    dictionary["sType"] = statisticsType >= 0 && statisticsType < 3 ? kTypes[statisticsType] : "";
    dictionary["roleId"] = roleId;
    dictionary["roleName"] = roleName;
    dictionary["roleLevel"] = roleLevel;
    dictionary["serverId"] = serverId;
    dictionary["serverName"] = serverName;
    dictionary["vip_level"] = vipLevel;
    dictionary["balance"] = balance;
    auto& configuration = QxIntegratedSDKConfiguration::sharedConfiguration();
    // Without both dates the key is left out. The cast drops the fraction: a request at 100.2 and
    // a success at 103.9 give "3".
    if (configuration.loginRequestDate && configuration.loginSuccessDate)
        dictionary["use_time"] = std::to_string(
            static_cast<long long>(*configuration.loginSuccessDate - *configuration.loginRequestDate));
    return dictionary;
}

void QxIntegratedSDKStatistics::requestGameRoleStatisticsWithRoleId(
    const std::string& roleId, const std::string& roleName, const std::string& roleLevel,
    const std::string& serverId, const std::string& serverName, const std::string& vipLevel,
    const std::string& balance, std::int32_t statisticsType) {
    // This must come before the dictionary is built, or use_time would be missing or measured to
    // an earlier sign-in.
    QxIntegratedSDKConfiguration::sharedConfiguration().loginSuccessDate = NSDate::now();
    const Json::Value dictionary = roleStatisticsDictionary(roleId, roleName, roleLevel, serverId, serverName,
                                                            vipLevel, balance, statisticsType);
    // The reference held here ends with the statement; a longer life is the manager's own concern.
    std::make_shared<QxURLRequestManager>()->requestCountGameLoginWithDictionary(dictionary);
}

void QxIntegratedSDKStatistics::requestGamePaymentStatisticsWithAmount(std::int32_t amount) {
    std::make_shared<QxURLRequestManager>()->requestCountGamePaymentWithAmount(amount);
}
