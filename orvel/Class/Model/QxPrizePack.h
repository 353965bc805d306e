#pragma once

#include <json/value.h>

#include <memory>
#include <optional>
#include <string>

// One gift pack of a prize-pack list answer. Its state comes from the date keys: "time" (the day it was
// claimed) makes it claimed; otherwise "end_time" (its last day, "yyyy-MM-dd" in the device's time zone)
// makes it expired once the start of that day has passed, so a pack ending today is already expired; a pack
// with neither key has state 0. The texts are copied as they stand ("" when absent).
class QxPrizePack {
  public:
    enum State { Neither = 0, Claimable = 1, Claimed = 2, Expired = 3 };
    static constexpr const char kDateFormat[] = "yyyy-MM-dd";

    QxPrizePack() = default;
    // Reads the pack object; any other value gives an empty pack of state 0.
    explicit QxPrizePack(const Json::Value& dictionary) { initWithDictionary(dictionary); }
    void initWithDictionary(const Json::Value& dictionary);
    static std::shared_ptr<QxPrizePack> prizePackWithDictionary(const Json::Value& dictionary);

    std::string prizePackId;
    std::string prizePackName;
    std::string cdKey;
    std::optional<double> claimDate;   // seconds since 1970; nothing when absent or unreadable
    std::optional<double> expiryDate;  // the same
    int state = Neither;
};
