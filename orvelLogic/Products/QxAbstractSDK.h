#pragma once

#include <memory>
#include <optional>
#include <string>

class NSURL;
class QxIntegratedSDKCallBackResult;

// The adapter base: one operation per facade request, each doing nothing unless an adapter overrides it, and
// the result-posting operations an adapter calls to report. Main thread only.
class QxAbstractSDK {
  public:
    virtual ~QxAbstractSDK() = default;

    virtual void initSDK() {}
    virtual void login() {}
    virtual void autoLogin() {}
    virtual void chooseGameServer(const std::string& /*server*/) {}
    virtual void loginAndCheckUpdates(bool /*checkUpdates*/) {}
    virtual void pay() {}
    virtual void logout() {}
    virtual void switchUser() {}
    virtual void showAccountCenter() {}
    virtual std::optional<std::string> currentUserId() { return std::nullopt; }
    virtual std::optional<std::string> currentUserName() { return std::nullopt; }
    virtual void closeRecharge(bool /*close*/, const std::string& /*promptMessage*/) {}
    virtual void showAssistiveTouch() {}
    virtual void hideAssistiveTouch() {}
    virtual void canShowFloatIcon(bool /*show*/) {}
    virtual void resultOfCustomUserVerification(bool /*verified*/, const std::optional<std::string>& /*userId*/,
                                                const std::optional<std::string>& /*errorMessage*/) {}
    virtual void appBecomeActive() {}
    virtual void appEnterBackground() {}
    virtual void handlePaymentResultCallBack(const std::shared_ptr<const NSURL>& /*url*/,
                                             const std::optional<std::string>& /*sourceApplication*/) {}
    virtual bool handleReturnPaymentResultCallBack(const std::shared_ptr<const NSURL>& /*url*/,
                                                   const std::optional<std::string>& /*sourceApplication*/) {
        return true;
    }

    // Result posting. Login success also makes the user current; logout clears the current user first.
    void loginDidSucceedWithUserId(const std::optional<std::string>& userId,
                                   const std::optional<std::string>& userName);
    void loginDidFailNotify();
    void loginDidFailNotifyWithErrorCode(const std::optional<std::string>& errorCode,
                                         const std::optional<std::string>& errorMessage);
    void userDidLogout();
    void initializationDidSucceed();
    void initializationDidFail();
    void initializationDidFailWithErrorCode(const std::optional<std::string>& errorCode,
                                            const std::optional<std::string>& errorMessage);
    void viewDidClosed();
    void paymentDidSucceed();
    void paymentDidFail();
    void paymentIsWaitting();

  protected:
    // Posts `name` with no sender, the result (when there is one) under the result key.
    static void postResult(const char* name, const std::shared_ptr<QxIntegratedSDKCallBackResult>& result);
};
