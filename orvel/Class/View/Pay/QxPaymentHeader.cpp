/*
 * Builds the labels, avatar and scroll view that the payment screens share, so that these look and
 * read alike. Each call returns a new view that the caller places and keeps. Texts are read from
 * KUser and KGameData at the moment of the call, so a later change there does not reach a label
 * already made.
 */
#include "orvel/Class/View/Pay/QxPaymentHeader.h"

#include <cstdio>

#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/Public/PublicKit.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIScrollView.h"

std::shared_ptr<UIScrollView> QxPaymentHeader::contentScrollView() {
    auto scroll = std::make_shared<UIScrollView>(UIScreen::mainScreen()->bounds());
    scroll->setName("contentScrollView");
    return scroll;
}

std::shared_ptr<UIImageView> QxPaymentHeader::avatarView() {
    auto avatar = std::make_shared<UIImageView>(CGRectMake(16, 10, 60, 60));
    avatar->setName("avatarImageView");
    avatar->setImage(PublicKit::setLocaImage("qqq_user"));
    avatar->setClipsToBounds(true);
    return avatar;
}

std::string QxPaymentHeader::greetingText(const std::optional<std::string>& customId) {
    // Any custom id silences the greeting, even an empty string, because only the presence of the
    // optional is tested. Without one, an empty user name counts as not logged in.
    if (customId) return "";
    const std::string name = KUser::shareInstance()->name();
    return name.empty() ? "您还未登录" : name + "，欢迎您";
}

namespace {

// Holds the style common to the greeting and the amount line and leaves the text unset.
std::shared_ptr<UILabel> headerLabel(const CGRect& frame, const char* name) {
    auto label = std::make_shared<UILabel>(frame);
    label->setName(name);
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(PublicKit::colorWithHexValue(0x787C7F, 1));
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

}  // namespace

std::shared_ptr<UILabel> QxPaymentHeader::greetingLabel(const CGRect& frame,
                                                        const std::optional<std::string>& customId) {
    auto label = headerLabel(frame, "greetingLabel");
    label->setText(greetingText(customId));
    return label;
}

std::shared_ptr<UILabel> QxPaymentHeader::amountLabel(const CGRect& frame) {
    return headerLabel(frame, "amountLabel");
}

std::shared_ptr<UILabel> QxPaymentHeader::tipsLabel(const CGRect& frame) {
    auto label = std::make_shared<UILabel>(frame);
    label->setName("tipsLabel");
    label->setFont(UIFont::systemFontOfSize(11));
    label->setTextColor(UIColor::darkGrayColor());
    label->setBackgroundColor(UIColor::clearColor());
    // Zero lifts the line limit, which the text needs: it has two line breaks of its own and the
    // prompt may add more.
    label->setNumberOfLines(0);
    label->setText("温馨提示\n" + KGameData::shareInstance()->prompt + "\n充值中遇到问题，可联系Xv客服");
    return label;
}

std::string QxPaymentHeader::amountText(float yuan) {
    // Large enough for any finite float: the greatest has 39 digits before the point, and with the
    // decimals and the UTF-8 text around them stays under 70 bytes. An amount of 10 reads
    // "充值金额：10.00元".
    char text[96];
    std::snprintf(text, sizeof text, "充值金额：%0.2f元", static_cast<double>(yuan));
    return text;
}
