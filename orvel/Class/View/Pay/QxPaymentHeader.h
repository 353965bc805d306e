#pragma once

#include <memory>
#include <optional>
#include <string>

#include "runtime/uikit/CGGeometry.h"

class UIImageView;
class UIScrollView;
class UILabel;

// What the amount, payment way and card payment screens show alike: the avatar, the greeting, the tips under
// the controls and the amount line. Main thread.
class QxPaymentHeader {
  public:
    // The screen's own view: a scroll view of the screen's size.
    static std::shared_ptr<UIScrollView> contentScrollView();
    // "qqq_user" at (16, 10, 60, 60), clipped.
    static std::shared_ptr<UIImageView> avatarView();
    // Font 15, hex 787C7F, clear: "%@，欢迎您" with KUser's name, "您还未登录" without one, empty with a
    // custom user id.
    static std::shared_ptr<UILabel> greetingLabel(const CGRect& frame,
                                                  const std::optional<std::string>& customId);
    static std::string greetingText(const std::optional<std::string>& customId);
    // Font 11, dark grey, any number of lines: "温馨提示\n%@\n充值中遇到问题，可联系Xv客服" with KGameData's
    // prompt.
    static std::shared_ptr<UILabel> tipsLabel(const CGRect& frame);
    // Font 15, hex 787C7F, clear; the text is the screen's to set (amountText).
    static std::shared_ptr<UILabel> amountLabel(const CGRect& frame);
    // "充值金额：%0.2f元".
    static std::string amountText(float yuan);
};
