#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "orvel/Class/View/Login/KBulletinView.h"
#include "orvel/Class/View/Login/KBulletinViewDelegate.h"
#include "runtime/uikit/UIViewController.h"

// The bulletin screen: the user agreement (type 1, back to a new registration screen), the start-up notice
// (2, closing it completes the initialisation), the maintenance notice (3, no button: it stays) and the
// customer-service contacts (4, back to a new recovery screen). Main thread.
class QxBulletinViewController : public UIViewController, public KBulletinViewDelegate {
  public:
    enum Type : std::int32_t { Agreement = 1, InitNotice = 2, Maintenance = 3, CustomerService = 4 };
    static constexpr const char* kInitSucceededNotification = "QqqPlatformInitSuccessedNotification";

    const char* className() const override { return "QxBulletinViewController"; }

    std::int32_t type() const { return type_; }
    void setType(std::int32_t type) { type_ = type; }
    // "" keeps the built-in agreement text.
    const std::string& content() const { return content_; }
    void setContent(std::string content) { content_ = std::move(content); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    std::shared_ptr<KBulletinView> bulletinView();

    void buttonClicked(KBulletinView& bulletinView, UIButton& button) override;

  private:
    void completeInitialisation();

    std::int32_t type_ = 0;
    std::string content_;
    std::shared_ptr<KBulletinView> bulletinView_;
};
