#pragma once

#include <memory>
#include <string>

#include "orvel/Class/Model/QxPrizePack.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UITableViewCell.h"

// A row of the prize-pack lists: the pack's icon, name and one or two lines of detail. The claimable layout
// (packState 0) shows the expiry day and a "领取" button; the claimed layout (any other state) shows the code
// and the day of claiming, without the button. Every layout pass follows packState.
class QxPrizePackTableViewCell : public UITableViewCell {
  public:
    QxPrizePackTableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier);
    static std::shared_ptr<QxPrizePackTableViewCell> initWithStyle(UITableViewCellStyle style,
                                                                   const std::string& reuseIdentifier);
    const char* className() const override { return "QxPrizePackTableViewCell"; }

    // Texts from the pack; a claimed pack (state 2) turns the claimed layout on, any other the claimable one.
    void setPrizePack(std::shared_ptr<QxPrizePack> prizePack);
    const std::shared_ptr<QxPrizePack>& prizePack() const { return prizePack_; }
    int packState() const { return packState_; }
    void setPackState(int packState);

    const std::shared_ptr<UIImageView>& packImageView() const { return packImageView_; }
    const std::shared_ptr<UILabel>& packTitleLabel() const { return packTitleLabel_; }
    const std::shared_ptr<UILabel>& packDeatilsLabel() const { return packDeatilsLabel_; }
    const std::shared_ptr<UILabel>& packCommentLabel() const { return packCommentLabel_; }
    const std::shared_ptr<UIButton>& actionButton() const { return actionButton_; }

    void layoutSubviews() override;

  private:
    std::shared_ptr<UIImageView> packImageView_;
    std::shared_ptr<UILabel> packTitleLabel_;
    std::shared_ptr<UILabel> packDeatilsLabel_;
    std::shared_ptr<UILabel> packCommentLabel_;
    std::shared_ptr<UIButton> actionButton_;
    std::shared_ptr<QxPrizePack> prizePack_;
    int packState_ = 0;
};
