#pragma once

#include <json/value.h>

#include <memory>
#include <string>

#include "orvel/Class/Model/Http/HttpDelegate.h"
#include "orvel/Class/View/Login/KLoginView.h"
#include "orvel/Class/View/Login/KLoginViewDelegate.h"
#include "runtime/uikit/UITableViewDataSource.h"
#include "runtime/uikit/UITableViewDelegate.h"
#include "runtime/uikit/UIViewController.h"

// The login screen, a child of the key window's root view controller: the
// newest remembered account filled in, a drop-down of the three newest, the
// input checks, the login request (type 0) and, one second after a successful
// answer, the login callback step that ends the sign-in flow. Moves to password
// recovery and to one-tap registration. One login runs at a time. Main thread.
class QxLoginViewController : public UIViewController,
                              public KLoginViewDelegate,
                              public UITableViewDataSource,
                              public UITableViewDelegate,
                              public HttpDelegate {
public:
  // Set after every successful login to whether the remember box was clear.
  static constexpr const char *kNotRememberPasswordKey =
      "is_not_remember_password";
  static constexpr const char *kSelectionCell = "SelectionCell";
  static constexpr double kRowHeight = 40;
  static constexpr long kVisibleAccounts = 3;
  static constexpr double kMessageSeconds = 1;

  QxLoginViewController() = default;
  // Cancels the screen's running requests.
  ~QxLoginViewController() override;
  const char *className() const override { return "QxLoginViewController"; }

  void loadView() override;
  void viewWillAppear(bool animated) override;

  std::shared_ptr<KLoginView> loginView();
  const Json::Value &localUserArray() const { return localUserArray_; }
  bool isUserListOpen() const { return isUserListOpen_; }
  bool isPasswordRemembered() const { return isPasswordRemembered_; }

  // Tags: 0 remember, 1 forget password, 2 one-tap registration, 3 login, 4
  // drop-down; others do nothing.
  void buttonClicked(KLoginView &loginView, UIButton &button) override;

  long numberOfRowsInSection(UITableView &tableView, long section) override;
  std::shared_ptr<UITableViewCell>
  cellForRowAtIndexPath(UITableView &tableView,
                        const NSIndexPath &indexPath) override;
  void didSelectRowAtIndexPath(UITableView &tableView,
                               const NSIndexPath &indexPath) override;

  // Login answers (type 0); other types are not this screen's.
  void didRequestWithData(HttpClientRequest &request, const Json::Value &data,
                          std::int32_t type,
                          const std::string &identifier) override;
  void didFailedWithMessage(HttpClientRequest &request,
                            const std::string &message, std::int32_t type,
                            const std::string &requestIdentifier) override;

  // The account check: a letter or digit, then 5 to 19 letters, digits or
  // underscores.
  static bool isValidAccount(const std::string &account);

private:
  void toggleRemember();
  void toggleUserList();
  void forgetPassword();
  void registerAccount();
  void login();
  void loginFailed(const std::string &message);
  std::weak_ptr<HttpDelegate> httpDelegate();

  std::shared_ptr<KLoginView> loginView_;
  Json::Value localUserArray_{Json::arrayValue};
  bool isUserListOpen_ = false;
  bool isPasswordRemembered_ = true;
  // Set from the request until a failure, or for good after a success: the
  // screen goes a second later.
  bool loggingIn_ = false;
  std::string sentPassword_;
  // Shares the controller's ownership, so the teardown can still name it to the
  // API client.
  std::weak_ptr<HttpDelegate> httpSelf_;
};
