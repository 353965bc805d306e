/*
 * Builds the announcement panel in code and runs it from creation to close. A panel joins a
 * process-wide list when it is created, and that entry owns it until the close. The texts are kept
 * as optional strings apart from the widgets, so they can be set before or after the view loads;
 * one routine copies them into whichever widgets exist. Loading lays the parts out from fixed
 * sizes, and both buttons lead to the same one-time close.
 */
#include "orvelLogic/View/QxIntegratedSDKAnnouncementViewController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "orvelLogic/QxIntegratedSDK.h"
#include "orvelLogic/Util/QxUtil.h"
#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UITextView.h"

namespace {

// Allocated once and never deleted, so panels still open at exit are not destroyed during static
// teardown. Each entry is an owning reference: erasing it can destroy the panel.
std::vector<std::shared_ptr<QxIntegratedSDKAnnouncementViewController>>& openPanels() {
    static auto* panels = new std::vector<std::shared_ptr<QxIntegratedSDKAnnouncementViewController>>();
    return *panels;
}

// The image of the integration layer's image bundle; null when it is missing, which leaves its view empty.
std::shared_ptr<UIImage> bundleImage(const std::string& name) {
    const std::string path = QxUtil::locaImageByName(name);
    return path.empty() ? nullptr : UIImage::imageWithContentsOfFile(path);
}

std::shared_ptr<UIImage> stretched(const std::string& name, int cap) {
    auto image = bundleImage(name);
    return image ? image->stretchableImageWithLeftCapWidth(cap, cap) : nullptr;
}

// An image view ignores touches by default, and a view that ignores them also keeps them from its
// subviews. The title bar, body and text frame hold buttons or the text view, so they pass true
// for `touches`.
std::shared_ptr<UIImageView> imageView(const CGRect& frame, std::shared_ptr<UIImage> image,
                                       const std::string& name, bool touches) {
    auto view = std::make_shared<UIImageView>(frame);
    view->setImage(std::move(image));
    view->setName(name);
    view->setUserInteractionEnabled(touches);
    return view;
}

// Channels run from 0 to 255: 253 becomes about 0.992. Dividing by an integer 255 would give 0 for
// any smaller value.
UIColor rgb(int r, int g, int b) {
    return UIColor(r / 255.0, g / 255.0, b / 255.0, 1);
}

}  // namespace

// The constructor is public so that make_shared can reach it, but it needs a Key, which only this
// class can build. Shared ownership must exist before the view loads, since viewDidLoad and the
// close call shared_from_this.
std::shared_ptr<QxIntegratedSDKAnnouncementViewController> QxIntegratedSDKAnnouncementViewController::init() {
    auto panel = std::make_shared<QxIntegratedSDKAnnouncementViewController>(Key());
    openPanels().push_back(panel);
    return panel;
}

std::size_t QxIntegratedSDKAnnouncementViewController::openPanelCount() {
    return openPanels().size();
}

void QxIntegratedSDKAnnouncementViewController::resetForTesting() {
    openPanels().clear();
}

void QxIntegratedSDKAnnouncementViewController::setAnnouncementTitle(std::optional<std::string> title) {
    announcementTitle_ = std::move(title);
    showTexts();
}

void QxIntegratedSDKAnnouncementViewController::setAnnouncementContent(std::optional<std::string> content) {
    announcementContent_ = std::move(content);
    showTexts();
}

// Absent texts show as empty strings. The widgets are null until viewDidLoad has made them, so a
// setter called earlier just stores its value.
void QxIntegratedSDKAnnouncementViewController::showTexts() {
    if (_announcementTitleLabel) _announcementTitleLabel->setText(announcementTitle_.value_or(""));
    if (_announcementContenTextView) _announcementContenTextView->setText(announcementContent_.value_or(""));
}

void QxIntegratedSDKAnnouncementViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(UIColor::clearColor());
    root->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
                              UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleTopMargin |
                              UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleBottomMargin);
    const CGSize size = root->bounds().size;

    auto container = std::make_shared<UIView>(CGRectMake(
        (size.width - kPanelWidth) / 2, (size.height - kPanelHeight) / 2, kPanelWidth, kPanelHeight));
    container->setName("announcementPanel");
    // The body below ends at 32 + 210 = 242, three points past the panel's height of 239; clipping
    // cuts that strip off.
    container->setClipsToBounds(true);
    root->addSubview(container);

    auto titleBar =
        imageView(CGRectMake(0, 0, kPanelWidth, 32), stretched("post_title", 15), "titleBar", true);
    container->addSubview(titleBar);
    const double barWidth = titleBar->bounds().size.width;

    auto caption = std::make_shared<UILabel>(CGRectMake(10, 8, barWidth - 20, 22));
    caption->setName("caption");
    caption->setText("公  告");
    caption->setTextAlignment(NSTextAlignmentCenter);
    caption->setTextColor(UIColor::whiteColor());
    caption->setBackgroundColor(UIColor::clearColor());
    titleBar->addSubview(caption);

    auto close = UIButton::buttonWithType(UIButtonTypeCustom);
    close->setFrame(CGRectMake(barWidth - 70, 5, 60, 30));
    close->setName("closeButton");
    close->setImage(bundleImage("close_btn_n"), UIControlStateNormal);
    close->setImage(bundleImage("close_btn_p"), UIControlStateHighlighted);
    // The left inset of 30 pushes the picture into the right half of the 60-point button, so the
    // touch area reaches further left than what is drawn.
    close->setImageEdgeInsets(UIEdgeInsetsMake(0, 30, 0, 0));
    close->addTarget(std::static_pointer_cast<QxIntegratedSDKAnnouncementViewController>(shared_from_this()),
                     &QxIntegratedSDKAnnouncementViewController::onButtonClicked,
                     UIControlEventTouchUpInside);
    titleBar->addSubview(close);

    const CGRect barFrame = titleBar->frame();
    auto lineImage = bundleImage("line");
    // The side caps of 117 points keep their shape, leaving 308 - 234 = 74 points in the middle to
    // stretch.
    auto separator = imageView(
        CGRectMake(0, CGRectGetMaxY(barFrame), kPanelWidth, 2),
        lineImage ? lineImage->resizableImageWithCapInsets(UIEdgeInsetsMake(1, 117, 1, 117)) : nullptr,
        "separator", false);
    container->addSubview(separator);

    auto body = imageView(CGRectMake(0, CGRectGetMaxY(barFrame), kPanelWidth, 210), stretched("post_bg", 15),
                          "body", true);
    // Body and separator both start at the title bar's lower edge, y = 32. With the body
    // underneath, the two-point line stays visible over its top.
    container->insertSubviewBelowSubview(body, separator);
    const double bodyWidth = body->bounds().size.width;

    _announcementTitleLabel = std::make_shared<UILabel>(CGRectMake(5, 3, bodyWidth - 10, 22));
    _announcementTitleLabel->setName("announcementTitle");
    _announcementTitleLabel->setFont(UIFont::systemFontOfSize(12));
    _announcementTitleLabel->setTextColor(rgb(253, 119, 116));
    _announcementTitleLabel->setTextAlignment(NSTextAlignmentCenter);
    _announcementTitleLabel->setBackgroundColor(UIColor::clearColor());
    body->addSubview(_announcementTitleLabel);

    auto textFrame = imageView(CGRectMake((bodyWidth - 280) / 2, 27, 280, 130),
                               stretched("post_contant_bg", 10), "textFrame", true);
    body->addSubview(textFrame);
    const CGSize frameSize = textFrame->bounds().size;

    _announcementContenTextView =
        std::make_shared<UITextView>(CGRectMake(5, 2, frameSize.width - 10, frameSize.height - 4));
    _announcementContenTextView->setName("announcementContent");
    _announcementContenTextView->setFont(UIFont::systemFontOfSize(12));
    _announcementContenTextView->setTextColor(rgb(162, 126, 126));
    _announcementContenTextView->setBackgroundColor(UIColor::clearColor());
    _announcementContenTextView->setEditable(false);
    textFrame->addSubview(_announcementContenTextView);

    const CGRect textFrameFrame = textFrame->frame();
    auto ok = UIButton::buttonWithType(UIButtonTypeCustom);
    ok->setFrame(CGRectMake((bodyWidth - 80) / 2, CGRectGetMaxY(textFrameFrame) + 8, 80, 28));
    ok->setName("okButton");
    ok->setBackgroundImage(bundleImage("ok_btn_n"), UIControlStateNormal);
    ok->setBackgroundImage(bundleImage("ok_btn_p"), UIControlStateHighlighted);
    ok->addTarget(std::static_pointer_cast<QxIntegratedSDKAnnouncementViewController>(shared_from_this()),
                  &QxIntegratedSDKAnnouncementViewController::onButtonClicked, UIControlEventTouchUpInside);
    body->addSubview(ok);

    // Texts set before loading reach the new widgets here. This comes before the rotation, whose
    // default case returns from the method.
    showTexts();

    // Before system 8 the screen stays portrait: a view put straight into the window turns with the interface
    // itself, keeping the bounds it was laid out in.
    if (UIDevice::currentDevice()->systemVersionFloat() < 8.0f) {
        double angle = 0;
        switch (UIApplication::sharedApplication()->statusBarOrientation()) {
            case UIInterfaceOrientationPortrait:
                angle = 0;
                break;
            case UIInterfaceOrientationPortraitUpsideDown:
                angle = M_PI;
                break;
            case UIInterfaceOrientationLandscapeRight:
                angle = M_PI_2;
                break;
            case UIInterfaceOrientationLandscapeLeft:
                angle = -M_PI_2;
                break;
            default:
                return;
        }
        // Read before the transform, because a frame is the box around the rotated view and swaps
        // width and height after a quarter turn. Bounds are in the view's own coordinates, so
        // setting them to the old size keeps the layout made above.
        const CGRect before = root->frame();
        root->setTransform(CGAffineTransformMakeRotation(angle));
        root->setBounds(CGRectMake(0, 0, before.size.width, before.size.height));
    }
}

void QxIntegratedSDKAnnouncementViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    showTexts();
}

void QxIntegratedSDKAnnouncementViewController::onButtonClicked(UIButton&) {
    closeAnnounceView();
}

// The flag is set before anything else, so an observer of the notification that closes the panel
// again returns at once. A view that was never loaded is left alone, since asking for it would
// build it.
void QxIntegratedSDKAnnouncementViewController::closeAnnounceView() {
    if (closed_) return;
    closed_ = true;
    // The open list may hold the last reference: keep this panel until the end of the close.
    auto self = std::static_pointer_cast<QxIntegratedSDKAnnouncementViewController>(shared_from_this());
    if (isViewLoaded()) view()->removeFromSuperview();
    // Off the list before the notification goes out, so an observer calling openPanelCount no
    // longer counts this panel.
    std::erase(openPanels(), self);
    NSNotificationCenter::defaultCenter().postNotificationName(kXvIntegratedSDKCloseViewResultNotification);
    QxIntegratedSDK::sharedSDK()->showAssistiveTouch();
}
