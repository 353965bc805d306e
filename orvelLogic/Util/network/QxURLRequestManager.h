#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "orvelLogic/Util/network/QxHTTPConnectionDelegate.h"
#include "orvelLogic/Util/network/QxURLRequestManagerDelegate.h"

class NSError;
class NSHTTPURLResponse;
class QxRequestQuery;

// The integration API requests: the order (synchronous), the statistics (asynchronous, answers only logged)
// and the announcement. A manager serves one request; make it with std::make_shared, since a running
// statistics request keeps it alive until its outcome. Main thread only.
class QxURLRequestManager : public QxHTTPConnectionDelegate,
                            public std::enable_shared_from_this<QxURLRequestManager> {
  public:
    using AnnouncementHandler = std::function<void(const std::shared_ptr<const NSHTTPURLResponse>& response,
                                                   const std::optional<std::string>& data,
                                                   const std::shared_ptr<const NSError>& error)>;

    // Creates the order of the configuration's payment record and waits for it. The order id, or none with
    // the error text in *errorMessage ("请求订单号发生错误", or the refusal's own text).
    std::optional<std::string> requestOrderIdForxvWithErrorMessage(std::string* errorMessage);
    // The current user id when it is neither nil nor empty, else the current user name.
    std::string userIdForOrderId() const;

    // Role statistics from "roleId", "roleName", "roleLevel", "serverId", "serverName", "sType", "vip_level"
    // and "balance".
    void requestCountGameLoginWithDictionary(const Json::Value& dictionary);
    // SDK statistics: "active" or "user_login".
    void requestInSDKCountGameLoginWithType(const std::string& type);
    // Gold use statistics.
    void requestCountGamePaymentWithAmount(std::int32_t amount);
    // The announcement; the dictionary is not read. The handler runs once on the main run loop.
    static void requestGameAnnouncementWithDictionary(const Json::Value& dictionary,
                                                      AnnouncementHandler handler);

    // Outcomes of the statistics requests.
    void didFailConnection(QxHTTPConnection& connection, std::int32_t errorCode,
                           const std::string& userInfo) override;
    void didFinishConnection(QxHTTPConnection& connection, const std::string& data,
                             const std::string& userInfo) override;

    std::weak_ptr<QxURLRequestManagerDelegate> delegate;  // not used

    // The synchronous order request's time-out, in seconds: the build's setting until a test changes it.
    static double orderTimeout();
    static void setOrderTimeout(double seconds);  // non-positive: the build's setting

    static constexpr const char* kOrderErrorText = "请求订单号发生错误";

  private:
    void sendStatistics(const QxRequestQuery& query, const std::string& tag);
};
