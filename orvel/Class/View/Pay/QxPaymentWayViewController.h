#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "orvel/Class/Model/Http/HttpDelegate.h"
#include "runtime/providers/UnionPayCardPluginDelegate.h"
#include "runtime/uikit/UITableViewDataSource.h"
#include "runtime/uikit/UITableViewDelegate.h"
#include "runtime/uikit/UIViewController.h"

class UIImageView;
class UILabel;
class UITableView;

// "充值方式": the payment ways of the initialisation answer for KGameData's amount. A recharge-card way opens
// the card screen; the wallet, Tenpay, bank cards and WeChat order through the platform API (types 16, 17,
// 18, 22) and hand the answer to the provider's client library. The wallet, Tenpay and WeChat take over once
// the front end is dismissed, and their results come back through the facade; the bank-card plugin runs over
// this screen and reports here. Main thread.
class QxPaymentWayViewController : public UIViewController,
                                   public HttpDelegate,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public UnionPayCardPluginDelegate {
  public:
    ~QxPaymentWayViewController() override;
    const char* className() const override { return "QxPaymentWayViewController"; }

    // The channel's user id of the recharge; nil for a platform login. With one the greeting stays empty.
    const std::optional<std::string>& customId() const { return customId_; }
    void setCustomId(std::optional<std::string> customId) { customId_ = std::move(customId); }

    // The way's icon in the image bundle; null for a type without one.
    static const char* iconNameForPayType(std::int32_t payType);
    static constexpr double kRowHeight = 40;
    static constexpr const char* kCellIdentifier = "cell_identifier";

    // "fromId" of the bundle's "XvChannel.plist", as the facade reads it.
    std::optional<std::string> fromIdFromFile();

    // A vertical scroll view below the bar: on a 3.5-inch phone the tips (and a long way list) run past
    // the bottom.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // --- the way list ---
    long numberOfRowsInSection(UITableView& tableView, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView,
                                                           const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    // What selecting a way of that type does.
    void selectPayType(std::int32_t payType);

    // --- HttpDelegate ---
    void didRequestWithData(HttpClientRequest& request, const Json::Value& data, std::int32_t type,
                            const std::string& identifier) override;
    void didFailedWithMessage(HttpClientRequest& request, const std::string& message, std::int32_t type,
                              const std::string& requestIdentifier) override;

    // --- the bank-card plugin ---
    void unionPayResult(const std::string& result) override;

    // The controls, once the view has loaded.
    const std::shared_ptr<UITableView>& wayTable() const { return wayTable_; }
    const std::shared_ptr<UILabel>& greetingLabel() const { return greetingLabel_; }
    const std::shared_ptr<UILabel>& amountLabel() const { return amountLabel_; }
    const std::shared_ptr<UILabel>& tipsLabel() const { return tipsLabel_; }

  private:
    void requestOrder(std::int32_t type);
    void payWithWallet(const Json::Value& data);
    void payWithTenpay(const Json::Value& data);
    void payWithBankCard(const Json::Value& data);
    void payWithWeChat(const Json::Value& data);
    // Dismisses the front end's navigation controller, then runs `then` (which must not need this screen).
    void dismissThen(std::function<void()> then);
    void showAlert(const std::string& message, const std::string& title = "提示");

    std::optional<std::string> customId_;
    std::shared_ptr<UIImageView> avatarView_;
    std::shared_ptr<UILabel> greetingLabel_;
    std::shared_ptr<UILabel> amountLabel_;
    std::shared_ptr<UITableView> wayTable_;
    std::shared_ptr<UILabel> tipsLabel_;
    // This screen as the API client's delegate: the key its requests are cancelled by at teardown, when
    // weak_from_this no longer converts.
    std::weak_ptr<HttpDelegate> httpDelegate_;
};
