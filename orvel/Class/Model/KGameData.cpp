/*
 * Keeps the run's cipher, ids, location and click counts behind one lazily created instance.
 * resetRand derives key and iv from s, and encrypt, decrypt and both forms of k work with whatever
 * pair is current at the call. getCurrentLocation stores a provisional position, which a later
 * location callback replaces. The click list has its own mutex, never held together with the one
 * for cipher, ids and location.
 */
#include "orvel/Class/Model/KGameData.h"

#include <cstdio>

#include "orvel/Class/Public/PublicKit.h"
#include "orvel/libs/AES128Hex.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSDate.h"

namespace {
// Longitude comes first, each with six decimals: 116.4 and 39.9 give "116.400000,39.900000".
std::string coordinates(double longitude, double latitude) {
    char text[96];
    std::snprintf(text, sizeof text, "%f,%f", longitude, latitude);
    return text;
}
}  // namespace

std::shared_ptr<KGameData> KGameData::shareInstance() {
    // Never destroyed: background reports may read it while the process exits.
    static auto* instance = new std::shared_ptr<KGameData>(std::make_shared<KGameData>(Key()));
    return *instance;
}

KGameData::KGameData(Key) {
    resetRand();
}

void KGameData::resetRand(const std::optional<std::string>& given) {
    std::string s = given ? *given : PublicKit::randomNumber(10);
    std::string h = PublicKit::md5(s);
    std::string key;
    // An MD5 text has 32 digits, so the odd indexes 1 to 31 yield 16 characters, the AES-128 key
    // and block size. A digest starting "a1b2c3" starts the key with "123" and ends the iv with
    // "321".
    for (std::size_t i = 1; i < h.size(); i += 2) key.push_back(h[i]);
    std::string iv(key.rbegin(), key.rend());
    // All three are replaced under one lock, so that no cipher call pairs a new key with an old
    // iv.
    std::lock_guard lock(mutex_);
    s_ = std::move(s);
    key_ = std::move(key);
    iv_ = std::move(iv);
}

std::string KGameData::s() const {
    std::lock_guard lock(mutex_);
    return s_;
}

std::string KGameData::key() const {
    std::lock_guard lock(mutex_);
    return key_;
}

std::string KGameData::iv() const {
    std::lock_guard lock(mutex_);
    return iv_;
}

std::optional<std::string> KGameData::encrypt(const std::string& text) const {
    // Copies key and iv together, then unlocks so that the cipher runs without blocking other
    // readers.
    std::unique_lock lock(mutex_);
    std::string key = key_, iv = iv_;
    lock.unlock();
    return AES128Hex::AES128Encrypt(text, key, iv);
}

// Works for text made under the current pair; after a resetRand with another s, earlier ciphertext
// no longer yields its plain text.
std::optional<std::string> KGameData::decrypt(const std::string& hex) const {
    std::unique_lock lock(mutex_);
    std::string key = key_, iv = iv_;
    lock.unlock();
    return AES128Hex::AES128Decrypt(hex, key, iv);
}

// fromId(), gameId() and encrypt() each lock mutex_, which is not recursive, so it must not be
// held here. A cipher failure turns into "".
std::string KGameData::k() const {
    return encrypt(fromId() + "|" + gameId()).value_or("");
}

std::string KGameData::k(const std::vector<std::string>& items) const {
    std::string plain = fromId() + "|" + gameId() + "|";
    // Items get no separator: ids "1" and "2" with items "a" and "b" encrypt "1|2|ab".
    for (const auto& item : items) plain += item;
    return encrypt(plain).value_or("");
}

std::string KGameData::fromId() const {
    std::lock_guard lock(mutex_);
    return fromId_;
}

void KGameData::setFromId(const std::string& value) {
    std::lock_guard lock(mutex_);
    fromId_ = value;
}

std::string KGameData::gameId() const {
    std::lock_guard lock(mutex_);
    return gameId_;
}

void KGameData::setGameId(const std::string& value) {
    std::lock_guard lock(mutex_);
    gameId_ = value;
}

std::optional<double> KGameData::initDate() const {
    std::lock_guard lock(mutex_);
    return initDate_;
}

void KGameData::setInitDate(std::optional<double> date) {
    std::lock_guard lock(mutex_);
    initDate_ = date;
}

std::string KGameData::myLocation() const {
    std::lock_guard lock(mutex_);
    return myLocation_;
}

void KGameData::setMyLocation(const std::string& value) {
    std::lock_guard lock(mutex_);
    myLocation_ = value;
}

void KGameData::getCurrentLocation() {
    locationManager_ = CLLocationManager::create();
    if (CLLocationManager::locationServicesEnabled()) {
        locationManager_->desiredAccuracy = CLLocationManager::kCLLocationAccuracyBest;
        locationManager_->distanceFilter = 100;
        locationManager_->setDelegate(weak_from_this());
        locationManager_->startUpdatingLocation();
    }
    // Runs with services disabled too; without a known position myLocation becomes
    // "0.000000,0.000000".
    CLLocation last = locationManager_->location().value_or(CLLocation{});
    setMyLocation(coordinates(last.longitude, last.latitude));
}

// One position is enough: it overwrites the provisional one and ends the updates.
void KGameData::locate(CLLocationManager& manager, const CLLocation& location) {
    setMyLocation(coordinates(location.longitude, location.latitude));
    manager.stopUpdatingLocation();
}

void KGameData::didUpdateLocations(CLLocationManager& manager, const std::vector<CLLocation>& locations) {
    // back() on an empty vector is undefined; such a call leaves the updates running.
    if (locations.empty()) return;
    locate(manager, locations.back());
}

void KGameData::didUpdateToLocation(CLLocationManager& manager, const CLLocation& newLocation,
                                    const CLLocation&) {
    locate(manager, newLocation);
}

void KGameData::didFailWithError(CLLocationManager& manager, const std::string&) {
    // myLocation keeps the value it had before the failure.
    manager.stopUpdatingLocation();
}

std::string KGameData::eventName(std::int32_t key) {
    static const char* const kNames[] = {
        "浮标点击",       "账户(浮标)点击", "客服(浮标)点击", "礼包(浮标)点击",
        "论坛(浮标)点击", "攻略(浮标)点击", "账户(视图)点击", "客服(视图)点击",
        "礼包(视图)点击", "论坛(视图)点击", "攻略(视图)点击",
    };
    // Valid keys are 0 to 10; -1 or 11 gives "".
    if (key < 0 || key >= static_cast<std::int32_t>(std::size(kNames))) return "";
    return kNames[key];
}

void KGameData::hitCountWithEventKey(std::int32_t key) {
    std::string name = eventName(key);
    std::lock_guard lock(hitMutex_);
    for (auto& entry : hitReportArray_) {
        if (qz::json::stringValue(qz::json::member(entry, "name")) != name) continue;
        // Three clicks take "acc" from the number 1 to the texts "2" and "3", so the read has to
        // cope with both forms. "time" stays that of the first click.
        entry["acc"] = std::to_string(qz::json::longLongValue(qz::json::member(entry, "acc")) + 1);
        return;
    }
    Json::Value entry(Json::objectValue);
    entry["name"] = name;
    entry["acc"] = 1;
    entry["time"] = std::to_string(static_cast<long long>(NSDate::now()));
    hitReportArray_.append(std::move(entry));
}

Json::Value KGameData::hitReportArray() const {
    std::lock_guard lock(hitMutex_);
    return hitReportArray_;
}

Json::Value KGameData::takeHitReportArray() {
    std::lock_guard lock(hitMutex_);
    // Swapping under the lock puts a click either in this batch or in the list that follows, not
    // in both; the next click of an event then starts a new entry at 1.
    Json::Value batch(Json::arrayValue);
    batch.swap(hitReportArray_);
    return batch;
}
