#pragma once

#include <memory>

#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UITableView.h"
#include "runtime/uikit/UIViewController.h"

// The account centre's account tab: the player's greeting above the rows "修改密码" and "绑定手机" /
// "解绑手机", which push the password change and the phone binding screens. The rows follow KUser's phone
// each time the tab is about to appear. Main thread.
class QxAccountViewController : public UIViewController,
                                public UITableViewDataSource,
                                public UITableViewDelegate {
  public:
    const char* className() const override { return "QxAccountViewController"; }

    // Null until the view has loaded.
    const std::shared_ptr<UIView>& headerBgView() const { return headerBgView_; }
    const std::shared_ptr<UIImageView>& avatarImageView() const { return avatarImageView_; }
    const std::shared_ptr<UILabel>& userNameLabel() const { return userNameLabel_; }
    const std::shared_ptr<UITableView>& contentTableView() const { return contentTableView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    long numberOfRowsInSection(UITableView& tableView, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView,
                                                           const NSIndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

  private:
    std::shared_ptr<UIView> headerBgView_;
    std::shared_ptr<UIImageView> avatarImageView_;
    std::shared_ptr<UILabel> userNameLabel_;
    std::shared_ptr<UITableView> contentTableView_;
};
