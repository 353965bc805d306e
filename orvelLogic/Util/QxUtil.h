#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/device/CLLocationManager.h"
#include "runtime/foundation/URLEscaping.h"

class UIView;

// The integration layer's device and signing utilities. The rules it shares with the front end (MD5 text,
// network and carrier codes, random texts, time stamps) are the front end's PublicKit, called, never copied.
// Class operations are safe from any thread except the alert, the progress display and currentLocation, which
// belong to the main thread.
class QxUtil : public CLLocationManagerDelegate, public std::enable_shared_from_this<QxUtil> {
  public:
    // A new utility object on every call.
    static std::shared_ptr<QxUtil> defaultUtil();

    static std::string md5(const std::string& text);
    // An alert with the title, the message and one button "确定".
    static void showSimpleAlertWithMessage(const std::string& message,
                                           const std::optional<std::string>& title);
    // count characters of "0" to "9" and "a" to "z", each drawn uniformly; "" for a count of 0 or less.
    static std::string randomNumber(int count);
    // from + a random number modulo (to - from + 1); from for an empty or reversed range.
    static int getRandomNumber(int from, int to);
    // Whole seconds since 1970, 64-bit.
    static std::string timeString();

    // Device report fields.
    static std::string resolutionString();        // "%.0f*%.0f" of the screen in pixels, width first
    static std::string carrierCode();             // operators: "1" to "4"
    static std::string currentReachableStatus();  // net: "3" Wi-Fi, "1" or "2" mobile, "4" none
    static std::string deviceUniqueIdentifier();  // idfa: the advertising id from system 6 on, else "0"
    static std::string utmaFromIdfa();            // utma: the MD5 text of idfa from system 6 on, else "0"

    // Main thread. "%f,%f" of the longitude and latitude of the last known position (0.000000 each without
    // one), at once; also starts a fix that refreshes that position for the next call and keeps this object
    // alive until its first update or failure.
    std::string currentLocation();

    // The stored text; "" for a nil key, nothing stored or a value that is no text.
    static std::string valueOfUserDefaultsForKey(const std::optional<std::string>& key);
    static void setUserDefaultsValue(const Json::Value& value, const std::string& key);

    // Every ":", "/", "&" and "?" replaced by "%3A", "%2F", "%26" and "%3F".
    static std::string makeEncodeHttpTypeParaForString(const std::string& text);
    // The path of the image NAME.png in the main bundle's "XvImages.bundle"; "" when absent.
    static std::string locaImageByName(const std::string& name);

    // Nothing calls these.
    static void showLoadingView(const std::shared_ptr<UIView>& view, const std::string& text);
    static void hideLoadingView(const std::shared_ptr<UIView>& view);
    static void hideLoadingView(const std::shared_ptr<UIView>& view, double delaySeconds,
                                const std::string& text);
    // key=value pairs joined with "&" in the dictionary's order, unescaped.
    static std::string parameterStringFromDictionary(const qz::url::QueryItems& dictionary);
    // The local date and time, "yyyy-MM-dd HH:mm:ss".
    static std::string getTimeLocal();

    // CLLocationManagerDelegate: the first update or failure ends the fix.
    void didUpdateLocations(CLLocationManager& manager, const std::vector<CLLocation>& locations) override;
    void didFailWithError(CLLocationManager& manager, const std::string& error) override;

    // The probe of a running fix (tests).
    const std::shared_ptr<CLLocationManager>& locationManager() const { return locationManager_; }

  private:
    void endFix();

    std::shared_ptr<CLLocationManager> locationManager_;
    std::shared_ptr<QxUtil> selfWhileLocating_;
};
