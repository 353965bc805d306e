/*
 * Builds the parts of an account form: the page, its input rows and fields, and the commit button.
 * The width that preparePage answers is what inputRow and commitButton take as their width.
 * acceptsEdit and popLater serve the finished screen, while text is typed and after a success. No
 * state is kept here.
 */
#include "orvel/Class/View/AccountCenter/QxAccountFormKit.h"

#include <algorithm>

#include "orvel/Class/Public/PublicKit.h"
#include "runtime/foundation/DispatchQueue.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UIImage.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UINavigationController.h"
#include "runtime/uikit/UINavigationItem.h"
#include "runtime/uikit/UITapGestureRecognizer.h"
#include "runtime/uikit/UITextField.h"
#include "runtime/uikit/UIViewController.h"

double QxAccountFormKit::preparePage(UIViewController& controller) {
    auto root = controller.view();
    root->setBackgroundColor(UIColor(241 / 255.0, 242 / 255.0, 246 / 255.0, 1));
    controller.navigationItem()->setHidesBackButton(true);
    controller.setEdgesForExtendedLayout(UIRectEdgeNone);
    std::weak_ptr<UIView> weakRoot = root;
    auto tap = std::make_shared<UITapGestureRecognizer>();
    // The handler holds the view weakly, because the view keeps its recognizer and a strong
    // capture would close a cycle.
    tap->addTarget(std::weak_ptr<void>(root), root.get(), [weakRoot](UIGestureRecognizer&) {
        if (auto v = weakRoot.lock()) v->endEditing(true);
    });
    root->addGestureRecognizer(tap);
    const CGSize size = root->bounds().size;
    // A view loaded at 1024 by 768 answers 768, the same as one loaded upright.
    return std::min(size.width, size.height);
}

std::shared_ptr<UIImageView> QxAccountFormKit::inputRow(int row, double width, bool stretched) {
    // The row must be 0 to 2. Rows are 44 high and touch: 35 + 44 = 79, 79 + 44 = 123.
    auto box = std::make_shared<UIImageView>(CGRectMake(0, kRowYs[row], width, 44));
    auto image = PublicKit::setLocaImage("qqq_input_middle");
    box->setImage(image && stretched ? image->stretchableImageWithLeftCapWidth(40, 0) : image);
    // Image views ignore touches by default, so a field placed inside the row could not be tapped
    // without this.
    box->setUserInteractionEnabled(true);
    return box;
}

std::shared_ptr<UITextField> QxAccountFormKit::field(const char* name, const CGRect& frame,
                                                     const std::weak_ptr<UITextFieldDelegate>& delegate) {
    auto f = std::make_shared<UITextField>(frame);
    f->setName(name);
    f->setFont(UIFont::systemFontOfSize(16));
    f->setContentVerticalAlignment(UIControlContentVerticalAlignmentCenter);
    f->setDelegate(delegate);
    return f;
}

std::shared_ptr<UIButton> QxAccountFormKit::commitButton(double width, const std::string& title) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setName("commitButton");
    // The last row ends at 123 + 44 = 167, which leaves a gap of 25 above the button.
    button->setFrame(CGRectMake(10, 192, width - 20, 40));
    button->setTitle(title);
    button->setTitleColor(UIColor::whiteColor());
    button->titleLabel().setFont(UIFont::systemFontOfSize(16));
    if (auto off = PublicKit::setLocaImage("qqq_ok_btn_off"))
        button->setBackgroundImage(off->stretchableImageWithLeftCapWidth(7, 7), UIControlStateNormal);
    if (auto on = PublicKit::setLocaImage("qqq_ok_btn_on"))
        button->setBackgroundImage(on->stretchableImageWithLeftCapWidth(7, 7), UIControlStateHighlighted);
    return button;
}

bool QxAccountFormKit::acceptsEdit(const std::string& replacement) {
    // The size counts bytes, so a pasted "ab" is refused, and so is "é", two bytes in UTF-8.
    // Deleting gives an empty replacement and passes.
    return replacement.size() <= 1 && replacement != " " && replacement != "|";
}

void QxAccountFormKit::popLater(const std::shared_ptr<UIViewController>& controller) {
    std::weak_ptr<UIViewController> weak = controller;
    DispatchQueue::dispatchAfter(kPopDelay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto navigation = self->navigationController();
        // If the user has already gone back, or another screen lies on top, a pop would remove the
        // wrong screen.
        if (navigation && navigation->topViewController() == self) navigation->popViewControllerAnimated(true);
    });
}
