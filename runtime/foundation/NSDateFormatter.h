#pragma once

#include <optional>
#include <string>
#include <vector>

// Dates to text and back under a fixed pattern: the Gregorian calendar, a fixed (POSIX) locale and the process's
// time zone (TZ). Pattern fields: yyyy (four-digit year), yy (two digits, 2000 to 2099 on reading), MM, dd, HH,
// mm, ss (two digits each); text in single quotes and any character that is no letter stand as they are. Any
// other letter makes the pattern invalid. Parsing is strict: the whole text must match, every field within its
// range, and the local time must exist (not skipped by a daylight-saving change). Safe from any thread.
class NSDateFormatter {
  public:
    explicit NSDateFormatter(const std::string& dateFormat = "yyyy-MM-dd HH:mm:ss");

    void setDateFormat(const std::string& dateFormat);
    const std::string& dateFormat() const { return format_; }
    bool isValid() const { return valid_; }

    // "" for an invalid pattern.
    std::string stringFromDate(double secondsSince1970) const;
    std::optional<double> dateFromString(const std::string& text) const;

  private:
    struct Field {
        char letter;  // 0 for literal text
        int width;
        std::string literal;
    };
    std::string format_;
    std::vector<Field> fields_;
    bool valid_ = false;
};
