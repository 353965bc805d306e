/*
 * Turns one JSON pack object into a gift pack and derives its state from whichever date key is
 * present. Reading starts by resetting the object, so nothing from an earlier read remains.
 */
#include "orvel/Class/Model/QxPrizePack.h"

#include "orvel/Class/Public/PublicKit.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSDate.h"

namespace {

// A value that is not a string gives no date, just like a text the format does not match.
std::optional<double> dateOf(const Json::Value& value) {
    if (!value.isString()) return std::nullopt;
    return PublicKit::dateFromString(value.asString(), QxPrizePack::kDateFormat);
}

}  // namespace

void QxPrizePack::initWithDictionary(const Json::Value& dictionary) {
    *this = QxPrizePack();
    if (!dictionary.isObject()) return;
    // The presence of "time" decides alone: the pack counts as claimed even when the day is
    // unreadable, and "end_time" is then not read.
    if (dictionary.isMember("time")) {
        state = Claimed;
        claimDate = dateOf(qz::json::member(dictionary, "time"));
    } else if (dictionary.isMember("end_time")) {
        expiryDate = dateOf(qz::json::member(dictionary, "end_time"));
        // An unreadable day counts as not yet begun.
        state = expiryDate && *expiryDate < NSDate::now() ? Expired : Claimable;
    }
    prizePackId = qz::json::stringValue(qz::json::member(dictionary, "id"));
    prizePackName = qz::json::stringValue(qz::json::member(dictionary, "name"));
    cdKey = qz::json::stringValue(qz::json::member(dictionary, "card_info"));
}

std::shared_ptr<QxPrizePack> QxPrizePack::prizePackWithDictionary(const Json::Value& dictionary) {
    return std::make_shared<QxPrizePack>(dictionary);
}
