#pragma once

#include <string>

// Hears how a bank-card payment ended: "success", "fail", "cancel" or whatever the plugin reports. Held
// weakly by the plugin.
class UnionPayCardPluginDelegate {
  public:
    virtual ~UnionPayCardPluginDelegate() = default;
    virtual void unionPayResult(const std::string& result) = 0;
};
