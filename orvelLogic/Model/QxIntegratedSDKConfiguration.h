#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QxIntegratedSDKInitInfo;
class QxIntegratedSDKPaymentInfo;

// The integration layer's shared state, one per process. The records are kept as given (shared, not copied).
// Main thread only.
class QxIntegratedSDKConfiguration {
  public:
    static QxIntegratedSDKConfiguration& sharedConfiguration();

    std::shared_ptr<QxIntegratedSDKInitInfo> initInfo;        // the last init record
    std::shared_ptr<QxIntegratedSDKPaymentInfo> paymentInfo;  // the last payment record
    std::optional<std::string> currentUserId = std::string();
    std::optional<std::string> currentUserName;
    std::optional<std::string> orderIdForXv;  // of the last created order
    std::optional<double> loginRequestDate;   // seconds since 1970 (NSDate)
    std::optional<double> loginSuccessDate;
    std::vector<std::string> orders;  // not used

    // Tests: back to the state of a fresh start.
    void reset();

    // Request logging is on while the init record's debug flag is set.
    bool isDebugMode() const;

  private:
    QxIntegratedSDKConfiguration() = default;
};
