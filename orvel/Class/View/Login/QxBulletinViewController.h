#pragma once

#include <cstdint>
#include <string>

#include "runtime/uikit/UIViewController.h"

// The notice screen: type 2 is the start-up notice, type 3 the maintenance notice.
class QxBulletinViewController : public UIViewController {
  public:
    const char* className() const override { return "QxBulletinViewController"; }

    std::int32_t type() const { return type_; }
    void setType(std::int32_t type) { type_ = type; }
    const std::string& content() const { return content_; }
    void setContent(std::string content) { content_ = std::move(content); }

  private:
    std::int32_t type_ = 0;
    std::string content_;
};
