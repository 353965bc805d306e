#pragma once

#include <json/value.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orvel/Class/Model/KInfo.h"
#include "orvel/Class/Model/KMenuItem.h"
#include "orvel/Class/Model/KPayItem.h"
#include "runtime/device/CLLocationManager.h"

class UIViewController;

// The front end's one shared state: the parameter cipher of the current run, the ids, the configuration of
// the initialisation answer, the running recharge, the device location and the in-memory click events. Main
// thread, except what the background click-event reports read (ids, initDate, myLocation, the debug flag and
// the click list), which is safe from any thread.
class KGameData : public CLLocationManagerDelegate, public std::enable_shared_from_this<KGameData> {
  public:
    static std::shared_ptr<KGameData> shareInstance();

    // --- parameter cipher ---
    // A new cipher: s is the given text, or 10 random characters of [0-9a-z] when none is given; key is every
    // second digit of s's MD5 text (from the second on), iv the key reversed.
    void resetRand(const std::optional<std::string>& s = std::nullopt);
    std::string s() const;
    std::string key() const;
    std::string iv() const;
    // Lower-case hexadecimal of the text under the current key and iv; nothing when the cipher fails.
    std::optional<std::string> encrypt(const std::string& text) const;
    // Nothing for text that is no hexadecimal of whole blocks.
    std::optional<std::string> decrypt(const std::string& hex) const;
    // encrypt of "fromId|gameId", made anew on each read so that it follows every resetRand.
    std::string k() const;
    void setK(const std::string& value) { storedK_ = value; }  // kept, never read
    // encrypt of "fromId|gameId|" followed by the items one after another.
    std::string k(const std::vector<std::string>& items) const;

    // --- ids and flags ---
    std::string fromId() const;
    void setFromId(const std::string& value);
    std::string gameId() const;
    void setGameId(const std::string& value);
    bool isDebug() const { return debug_.load(); }
    void setDebug(bool debug) { debug_.store(debug); }
    bool landscape() const { return landscape_; }
    void setLandscape(bool value) { landscape_ = value; }
    // Seconds since 1970 of the last initialisation answer; nothing before one.
    std::optional<double> initDate() const;
    void setInitDate(std::optional<double> date);

    // --- location ---
    // "%f,%f" of longitude and latitude; "" at creation.
    std::string myLocation() const;
    void setMyLocation(const std::string& value);
    // A new lookup: asks for updates while services are enabled and sets myLocation to the last known
    // position (0,0 without one) at once; the callbacks below end it.
    void getCurrentLocation();
    std::shared_ptr<CLLocationManager> locationManager() const { return locationManager_; }
    void didUpdateLocations(CLLocationManager& manager, const std::vector<CLLocation>& locations) override;
    // The callback of systems before the list form.
    void didUpdateToLocation(CLLocationManager& manager, const CLLocation& newLocation,
                             const CLLocation& oldLocation);
    void didFailWithError(CLLocationManager& manager, const std::string& error) override;

    // --- click events ---
    // Counts one click of the event with that key: a new entry {"name", "acc": 1, "time"} for the first, the
    // next count as decimal text in "acc" after that.
    void hitCountWithEventKey(std::int32_t key);
    static std::string eventName(std::int32_t key);
    // A copy of the list.
    Json::Value hitReportArray() const;
    // Takes every entry out at once (the flush's batch); the list is empty afterwards.
    Json::Value takeHitReportArray();

    // --- configuration of the initialisation answer ---
    std::vector<std::shared_ptr<KInfo>> service;
    std::vector<std::shared_ptr<KMenuItem>> menu;
    std::vector<std::shared_ptr<KPayItem>> money;
    std::string prompt;
    std::string gameUrl;
    std::string bbsUrl;
    std::string strategyUrl;
    std::string prizePackUrl;
    std::string claimedPrizePackUrl;
    std::string receivePrizePackUrl;
    std::string beginnerCardUrl;
    std::string receiveBeginnerCardUrl;
    bool sftPayFlag = false;
    std::string alipayPubKey;

    // --- the running recharge ---
    std::string clientSecret;
    std::string areaId;
    std::string areaName;
    std::string roleId;
    std::string callbackInfo;
    std::string notifyUrl;
    float amount = 0;  // yuan
    bool isFixed = false;

    // Carried, never used.
    std::weak_ptr<UIViewController> viewController;
    std::string loginTime;
    std::string logoutTime;

    struct Key {
      private:
        Key() = default;
        friend class KGameData;
    };
    explicit KGameData(Key);

  private:
    void locate(CLLocationManager& manager, const CLLocation& location);

    // Guards the cipher and what the background reports read.
    mutable std::mutex mutex_;
    std::string s_, key_, iv_;
    std::string fromId_, gameId_;
    std::optional<double> initDate_;
    std::string myLocation_;

    mutable std::mutex hitMutex_;
    Json::Value hitReportArray_{Json::arrayValue};

    std::atomic<bool> debug_{false};
    bool landscape_ = false;
    std::string storedK_;
    std::shared_ptr<CLLocationManager> locationManager_;
};
