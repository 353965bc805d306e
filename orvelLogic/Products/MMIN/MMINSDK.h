#pragma once

#include <memory>
#include <string>
#include <vector>

#include "orvelLogic/Products/QxAbstractSDK.h"

// An adapter shell for another channel: no operation of its own, and not the adapter of this build.
class MMINSDK : public QxAbstractSDK {
  public:
    // Created on first use, never destroyed.
    static const std::shared_ptr<MMINSDK>& sharedSDK();

    // Never used.
    const std::vector<std::string>& products() const { return products_; }
    void setProducts(std::vector<std::string> products) { products_ = std::move(products); }

  private:
    std::vector<std::string> products_;
};
