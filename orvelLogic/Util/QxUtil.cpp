/*
 * Gathers device, text, storage and display helpers, most of them passed straight on to PublicKit.
 * What is worked out here is small: the pixel size, the escaping of four characters, image paths
 * and the local time. Only the position needs an object: currentLocation creates a location
 * manager and reads its last position, and the delegate callbacks lead to endFix, which drops that
 * manager again. While a fix runs the object holds itself, so a caller may let go of it at once.
 */
#include "orvelLogic/Util/QxUtil.h"

#include <cstdio>

#include "orvel/Class/Public/PublicKit.h"
#include "runtime/device/CLLocationManager.h"
#include "runtime/foundation/NSBundle.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/foundation/NSDateFormatter.h"
#include "runtime/foundation/NSUserDefaults.h"
#include "runtime/uikit/UIAlertView.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIScreen.h"

namespace {

bool fromSystemSix() {
    return UIDevice::currentDevice()->systemVersionFloat() >= 6.0f;
}

}  // namespace

// Shared ownership matters here: currentLocation hands out weak_from_this as the delegate and
// holds itself through shared_from_this, and an object not owned by a shared_ptr can do neither.
std::shared_ptr<QxUtil> QxUtil::defaultUtil() {
    return std::make_shared<QxUtil>();
}

std::string QxUtil::md5(const std::string& text) {
    return PublicKit::md5(text);
}

void QxUtil::showSimpleAlertWithMessage(const std::string& message, const std::optional<std::string>& title) {
    // A missing title becomes an empty one. The empty delegate means that nobody is told when the
    // button is tapped.
    auto alert = std::make_shared<UIAlertView>(title.value_or(""), message,
                                               std::weak_ptr<UIAlertViewDelegate>(), "确定");
    alert->show();
}

std::string QxUtil::randomNumber(int count) {
    return PublicKit::randomNumber(count);
}

int QxUtil::getRandomNumber(int from, int to) {
    return PublicKit::getRandomNumber(from, to);
}

std::string QxUtil::timeString() {
    return PublicKit::timeString();
}

std::string QxUtil::resolutionString() {
    auto screen = UIScreen::mainScreen();
    // Bounds are in points, so the scale turns them into pixels: 375 x 667 at scale 2 gives
    // "750*1334".
    const CGRect bounds = screen->bounds();
    char text[96];
    std::snprintf(text, sizeof text, "%.0f*%.0f", bounds.size.width * screen->scale(),
                  bounds.size.height * screen->scale());
    return text;
}

std::string QxUtil::carrierCode() {
    return PublicKit::carrierCode();
}

std::string QxUtil::currentReachableStatus() {
    return PublicKit::currentReachableStatus();
}

std::string QxUtil::deviceUniqueIdentifier() {
    return PublicKit::deviceUniqueIdentifier();
}

// Below system 6 the plain text "0" is returned, not its MD5 text.
std::string QxUtil::utmaFromIdfa() {
    return fromSystemSix() ? md5(deviceUniqueIdentifier()) : "0";
}

std::string QxUtil::currentLocation() {
    // A second call while a fix runs finds the manager set, skips the setup and only reads the
    // position again.
    if (!locationManager_) {
        locationManager_ = CLLocationManager::create();
        locationManager_->desiredAccuracy = CLLocationManager::kCLLocationAccuracyBest;
        locationManager_->distanceFilter = 5;
        locationManager_->setDelegate(weak_from_this());
        // The permission request exists from system 8 on; older systems lack the call.
        if (UIDevice::currentDevice()->systemVersionFloat() >= 8.0f)
            locationManager_->requestWhenInUseAuthorization();
        locationManager_->startUpdatingLocation();
        // Held until the fix ends; a manager that cannot update ends it at once.
        if (locationManager_->isUpdating() && !weak_from_this().expired())
            selfWhileLocating_ = shared_from_this();
    }
    const CLLocation last = locationManager_->location().value_or(CLLocation{});
    char text[128];
    std::snprintf(text, sizeof text, "%f,%f", last.longitude, last.latitude);
    return text;
}

// The address check drops a callback from a manager already let go, and ensures that endFix runs
// only while locationManager_ is set.
void QxUtil::didUpdateLocations(CLLocationManager& manager, const std::vector<CLLocation>&) {
    if (&manager == locationManager_.get()) endFix();
}

void QxUtil::didFailWithError(CLLocationManager& manager, const std::string&) {
    if (&manager == locationManager_.get()) endFix();
}

void QxUtil::endFix() {
    // Moving the hold into a local ends the self-reference yet keeps this object alive until the
    // function returns. It may be the last owner, and the lines below still use members.
    std::shared_ptr<QxUtil> keep = std::move(selfWhileLocating_);
    locationManager_->stopUpdatingLocation();
    locationManager_->setDelegate({});
    locationManager_.reset();
}

std::string QxUtil::valueOfUserDefaultsForKey(const std::optional<std::string>& key) {
    if (!key) return "";
    const Json::Value value = PublicKit::valueOfUserDefaultsForKey(*key);
    return value.isString() ? value.asString() : "";
}

void QxUtil::setUserDefaultsValue(const Json::Value& value, const std::string& key) {
    PublicKit::setUserDefaultsValue(value, key);
}

std::string QxUtil::makeEncodeHttpTypeParaForString(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Only these four characters change; "%" passes through, so text escaped before keeps its
    // escapes. "a/b?c=1" becomes "a%2Fb%3Fc=1".
    for (char c : text) {
        switch (c) {
            case ':':
                out += "%3A";
                break;
            case '/':
                out += "%2F";
                break;
            case '&':
                out += "%26";
                break;
            case '?':
                out += "%3F";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string QxUtil::locaImageByName(const std::string& name) {
    const std::string folder = NSBundle::mainBundle()->pathForResource("XvImages", "bundle");
    // An empty folder path means the bundle is absent; it is not opened and the result is "".
    auto images = folder.empty() ? nullptr : NSBundle::bundleWithPath(folder);
    return images ? images->pathForResource(name, "png") : "";
}

// Nothing in this build calls these; they show the front end's progress display.
void QxUtil::showLoadingView(const std::shared_ptr<UIView>& view, const std::string& text) {
    PublicKit::showLoadingView(view, text);
}
void QxUtil::hideLoadingView(const std::shared_ptr<UIView>& view) { PublicKit::hideLoadingView(view); }
void QxUtil::hideLoadingView(const std::shared_ptr<UIView>& view, double delaySeconds, const std::string& text) {
    PublicKit::hideLoadingView(view, delaySeconds, text);
}

std::string QxUtil::parameterStringFromDictionary(const qz::url::QueryItems& dictionary) {
    return PublicKit::parameterStringFromDictionary(dictionary);
}

std::string QxUtil::getTimeLocal() {
    return NSDateFormatter("yyyy-MM-dd HH:mm:ss").stringFromDate(NSDate::now());
}
