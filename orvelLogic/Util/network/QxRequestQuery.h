#pragma once

#include <memory>
#include <string>
#include <string_view>

class NSURL;

// An integration API URL built value by value, escaped as it goes out: each value is escaped on its own, so
// "&", "=", "+", "?" and "#" inside one never add or cut a parameter. For a value without those the bytes are
// those of escaping the whole URL once more after the query is built, as the API's servers expect.
class QxRequestQuery {
  public:
    explicit QxRequestQuery(std::string base) : text_(std::move(base)) {}

    // A value sent as it stands: escaped once.
    QxRequestQuery& add(std::string_view name, std::string_view value);
    // A value escaped at build time: it arrives escaped twice.
    QxRequestQuery& addEscaped(std::string_view name, std::string_view value);
    // The confirmation address: escaped, its ":", "/", "&" and "?" replaced, then escaped again.
    QxRequestQuery& addAddress(std::string_view name, std::string_view value);

    // The URL as it goes out.
    const std::string& text() const { return text_; }
    // None when the base is no URL.
    std::shared_ptr<const NSURL> URL() const;

  private:
    QxRequestQuery& append(std::string_view name, const std::string& escaped);

    std::string text_;
    bool first_ = true;
};
