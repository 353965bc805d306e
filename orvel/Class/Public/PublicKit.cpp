/*
 * Gathers stateless helpers for the front end: random numbers and digests, device report fields,
 * user defaults, files, store pages, progress displays and images. Most are thin calls into the
 * runtime, with the checks for empty, missing or out-of-range input made here. The file helpers
 * build on each other: a sub path is checked, joined to its folder and then passed to the method
 * that takes a full path. Loading displays are not returned to the caller but found again through
 * the view that carries them.
 */
#include "orvel/Class/Public/PublicKit.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "orvel/libs/Reachability.h"
#include "qz/BuildSettings.h"
#include "runtime/device/ASIdentifierManager.h"
#include "runtime/device/CTTelephonyNetworkInfo.h"
#include "runtime/device/SCNetworkReachability.h"
#include "runtime/device/UIPasteboard.h"
#include "runtime/foundation/Crypto.h"
#include "runtime/foundation/NSBundle.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/foundation/NSDateFormatter.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/NSURLConnection.h"
#include "runtime/foundation/NSURLRequest.h"
#include "runtime/foundation/NSUserDefaults.h"
#include "runtime/uikit/QzProgressDisplay.h"
#include "runtime/uikit/UIAlertView.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIImage.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIView.h"
#include "runtime/uikit/UIWindow.h"

namespace fs = std::filesystem;

namespace {

// Joins with one slash whether or not the sub path brings its own: "a" and "/a" both give
// "folder/a". An empty sub path gives the folder itself.
std::string appended(const std::string& folder, const std::string& subPath) {
    if (subPath.empty()) return folder;
    if (subPath.front() == '/') return folder + subPath;
    return folder + "/" + subPath;
}

std::shared_ptr<const NSURL> fileURL(const std::string& path) {
    // The path is escaped because file names may hold characters, such as spaces, that a URL
    // cannot.
    return NSURL::URLWithString("file://" + qz::url::escapeURL(path));
}

// A sub path that stays inside its folder: no ".." part.
bool staysInside(const std::string& subPath) {
    // Compares whole path parts, so "a/../b" is refused while a name such as "a..b" passes.
    for (const auto& part : fs::path(subPath))
        if (part == "..") return false;
    return true;
}

bool allDigits(const std::string& text) {
    // Without this check an empty text would pass, as the loop would find nothing to refuse.
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// --- signatures and random texts ---

std::string PublicKit::md5(const std::string& text) {
    return Crypto::md5Text(text);
}

std::string PublicKit::digest(const std::string& text) {
    return Crypto::sha1Hex(text);
}

std::string PublicKit::randomNumber(int n) {
    return Crypto::randomAlnum36(n);
}

int PublicKit::getRandomNumber(int from, int to) {
    // Both ends are included: 3 to 5 gives a span of 3, a draw of 0 to 2 and a result of 3 to 5.
    // The 64-bit type is needed because the span of the full int range, 4294967296, fits neither
    // int nor a 32-bit unsigned. A reversed range gives from.
    const std::int64_t span = static_cast<std::int64_t>(to) - from + 1;
    if (span <= 0) return from;
    // The whole 32-bit range is the one span that does not fit the bound.
    const std::uint32_t draw =
        span > 0xffffffffLL ? Crypto::random32() : Crypto::randomBelow(static_cast<std::uint32_t>(span));
    // Added in 64 bits, since the draw alone can be larger than an int.
    return static_cast<int>(from + static_cast<std::int64_t>(draw));
}

// Writes the masked number in base 64 with its own digit alphabet, highest digit first; this is
// not the Base64 coding of bytes. A masked value of 70 leaves 6 for the last digit and 1 for the
// one before it, giving "16". Negative numbers give "".
std::string PublicKit::base64Encode(std::int64_t number) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
    if (number < 0) return {};
    std::uint64_t value = static_cast<std::uint64_t>(number) ^ qz::settings::kBase64EncodeMask;
    // The loop below writes no digit for zero.
    if (value == 0) return "0";
    std::string digits;
    for (; value; value >>= 6) digits.insert(digits.begin(), kDigits[value & 63]);
    return digits;
}

// --- device report fields ---

std::string PublicKit::timeString() {
    // The cast cuts off the fraction, leaving whole seconds.
    return std::to_string(static_cast<long long>(NSDate::now()));
}

std::string PublicKit::resolutionString() {
    auto screen = UIScreen::mainScreen();
    const CGRect bounds = screen->bounds();
    char text[64];
    // Bounds are in points, so the scale turns them into pixels: 375 by 667 at scale 2 gives
    // "750x1334".
    std::snprintf(text, sizeof text, "%dx%d", static_cast<int>(bounds.size.width * screen->scale()),
                  static_cast<int>(bounds.size.height * screen->scale()));
    return text;
}

std::string PublicKit::carrierCode() {
    auto carrier = CTTelephonyNetworkInfo().subscriberCellularProvider();
    // 460 is the mobile country code of mainland China. A missing carrier, another country or an
    // unlisted network code is reported as "4".
    if (!carrier || carrier->mobileCountryCode.value_or("") != "460") return "4";
    const std::string mnc = carrier->mobileNetworkCode.value_or("");
    if (mnc == "00" || mnc == "02" || mnc == "07") return "1";
    if (mnc == "01" || mnc == "06") return "2";
    if (mnc == "03" || mnc == "04" || mnc == "05") return "3";
    return "4";
}

std::string PublicKit::currentReachableStatus() {
    auto probe = Reachability::reachabilityWithHostName(qz::settings::kNetworkProbeHost);
    // A probe that cannot be made counts as not reachable, which shares the answer "4" with the
    // reserved state.
    const int status = probe ? probe->currentReachabilityStatus() : NotReachable;
    switch (status) {
        case ReachableViaWiFi: return "3";
        case ReachableReserved: return "4";
        case ReachableViaWWANTransient: return "1";
        case ReachableViaWWAN: return "2";
        default: return "4";
    }
}

bool PublicKit::connectedToNetwork() {
    // The zero address asks about the network in general rather than about one host.
    auto target = SCNetworkReachability::createWithAddress("0.0.0.0");
    auto flags = target ? target->flags() : std::nullopt;
    if (!flags) return false;
    // A network that is reachable only after a connection has been set up does not count as
    // connected.
    return (*flags & kSCNetworkReachabilityFlagsReachable) && !(*flags & kSCNetworkReachabilityFlagsConnectionRequired);
}

std::string PublicKit::deviceUniqueIdentifier() {
    // The advertising identifier exists from iOS 6 on; older systems report "0".
    if (UIDevice::currentDevice()->systemVersionFloat() < 6.0f) return "0";
    return ASIdentifierManager::sharedManager().advertisingIdentifier();
}

bool PublicKit::SIMHasInserted() {
    auto status = CTSIMSupportGetSIMStatus();
    // Only a definite "not inserted" gives false; an unknown status counts as a card being
    // present.
    return !(status && *status == kCTSIMSupportSIMStatusNotInserted);
}

bool PublicKit::isMultitaskingSupported() {
    return UIDevice::currentDevice()->isMultitaskingSupported();
}

// --- texts, dates, defaults, pasteboard ---

std::string PublicKit::parameterStringFromDictionary(const qz::url::QueryItems& dictionary) {
    return qz::url::joinQuery(dictionary, false);
}

std::optional<double> PublicKit::dateFromString(const std::string& text, const std::string& format) {
    return NSDateFormatter(format).dateFromString(text);
}

std::string PublicKit::stringFromDate(double secondsSince1970, const std::string& format) {
    return NSDateFormatter(format).stringFromDate(secondsSince1970);
}

Json::Value PublicKit::valueOfUserDefaultsForKey(const std::string& key) {
    return NSUserDefaults::standardUserDefaults().objectForKey(key);
}

void PublicKit::setUserDefaultsValue(const Json::Value& value, const std::string& key) {
    NSUserDefaults::standardUserDefaults().setObject(value, key);
}

void PublicKit::copyText(const std::string& text) {
    UIPasteboard::generalPasteboard().setString(text);
}

// --- bundles and files ---

std::shared_ptr<NSBundle> PublicKit::mainResourceBundle() {
    auto main = NSBundle::mainBundle();
    if (!main) return nullptr;
    const std::string path = main->pathForResource("Qqq_Image", "bundle");
    // An empty path means that the bundle was not found, and callers get null.
    return path.empty() ? nullptr : NSBundle::bundleWithPath(path);
}

std::string PublicKit::docPathWithSubPath(const std::string& subPath) {
    // No check for ".." is made here; the methods that create or delete by sub path make it before
    // they call this.
    return appended(NSDocumentsDirectory(), subPath);
}

std::shared_ptr<const NSURL> PublicKit::docUrlWithSubPath(const std::string& subPath) {
    return fileURL(docPathWithSubPath(subPath));
}

std::string PublicKit::tmpPathWithSubPath(const std::string& subPath) {
    return appended(NSTemporaryDirectory(), subPath);
}

std::shared_ptr<const NSURL> PublicKit::tmpUrlWithSubPath(const std::string& subPath) {
    return fileURL(tmpPathWithSubPath(subPath));
}

bool PublicKit::createDirIfNeededWithDirPath(const std::string& dirPath) {
    if (dirPath.empty()) return false;
    std::error_code ec;
    const auto status = fs::status(dirPath, ec);
    // Something that already exists is left alone: a directory is success, a plain file of that
    // name is failure.
    if (fs::exists(status)) return fs::is_directory(status);
    fs::create_directories(dirPath, ec);
    // The error code decides, not the return value of create_directories, which is also false when
    // the directory already exists.
    return !ec && fs::is_directory(dirPath, ec);
}

bool PublicKit::createDirIfNeededWithDirSubPath(const std::string& subPath) {
    if (!staysInside(subPath)) return false;
    return createDirIfNeededWithDirPath(docPathWithSubPath(subPath));
}

bool PublicKit::deleteFilesWithPath(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone is still found and
    // removed. A path that does not exist counts as deleted.
    if (!fs::exists(fs::symlink_status(path, ec))) return true;
    fs::remove_all(path, ec);  // a link is removed, never followed
    return !ec;
}

bool PublicKit::deleteFilesWithSubPath(const std::string& subPath) {
    // An empty sub path must be refused, because it would join to the Documents folder itself and
    // delete everything in it.
    if (subPath.empty() || !staysInside(subPath)) return false;
    return deleteFilesWithPath(docPathWithSubPath(subPath));
}

std::uint64_t PublicKit::fileSizeForDir(const std::string& dirPath) {
    if (dirPath.empty()) return 0;
    std::error_code ec;
    std::uint64_t total = 0;
    // Directory links are not followed with these options, so the walk cannot run in circles or
    // count files outside the tree.
    fs::recursive_directory_iterator it(dirPath, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Errors of a single entry have their own code, so one unreadable file is left out without
        // ending the walk. An error of the walk itself ends it with the total so far.
        std::error_code entryError;
        if (it->symlink_status(entryError).type() != fs::file_type::regular) continue;
        const auto size = it->file_size(entryError);
        if (!entryError) total += size;
    }
    return total;
}

std::string PublicKit::displaySizeForSize(std::int64_t size) {
    char text[64];
    const double bytes = static_cast<double>(size);
    // Units step at powers of 1024: 1536 gives "1.5K" and 1048576 gives "1.0M". Smaller sizes stay
    // in K, so 100 bytes give "0.1K".
    if (size >= (1LL << 30))
        std::snprintf(text, sizeof text, "%.1fG", bytes / (1LL << 30));
    else if (size >= (1LL << 20))
        std::snprintf(text, sizeof text, "%.1fM", bytes / (1LL << 20));
    else
        std::snprintf(text, sizeof text, "%.1fK", bytes / 1024);
    return text;
}

// --- the platform's app store ---

bool PublicKit::commentWithAppId(const std::string& appId) {
    // The identifier becomes part of the address, so anything but digits is refused before the
    // address is built.
    if (!allDigits(appId)) return false;
    return UIApplication::sharedApplication()->openURL(std::string(qz::settings::kAppStoreRoot) + "id" + appId +
                                                       "?action=write-review");
}

bool PublicKit::downloadWithAppId(const std::string& appId) {
    if (!allDigits(appId)) return false;
    return UIApplication::sharedApplication()->openURL(std::string(qz::settings::kAppStoreRoot) + "id" + appId);
}

// --- alerts and progress displays ---

void PublicKit::showSimpleAlertWithMessage(const std::string& message, const std::string& title) {
    // The front end ships no string tables, so the localisable key "确定" is its own text.
    auto alert = std::make_shared<UIAlertView>(title, message, std::weak_ptr<UIAlertViewDelegate>(), "确定");
    alert->show();
}

void PublicKit::showLoadingView(const std::shared_ptr<UIView>& view, const std::string& text) {
    if (!view) return;
    auto display = std::make_shared<QzProgressDisplay>(view->bounds());
    display->setLabelText(text);
    // The view holds the display from here on, and hideLoadingView looks it up through the same
    // view, so callers must pass that view again.
    view->addSubview(display);
    display->show(true);
}

void PublicKit::hideLoadingView(const std::shared_ptr<UIView>& view) {
    QzProgressDisplay::hideForView(view, true);
}

void PublicKit::hideLoadingView(const std::shared_ptr<UIView>& view, double delay, const std::string& text) {
    auto display = QzProgressDisplay::displayForView(view);
    // The closing text replaces a loading display that is already there; without one, nothing is
    // shown.
    if (!display) return;
    display->setMode(QzProgressDisplayMode::Text);
    display->setLabelText(text);
    display->hide(true, delay);
}

void PublicKit::showToast(const std::string& text) {
    auto window = UIApplication::sharedApplication()->keyWindow();
    // A toast needs a key window to carry it; without one the text is dropped.
    if (!window) return;
    auto display = std::make_shared<QzProgressDisplay>(window->bounds());
    display->setMode(QzProgressDisplayMode::Text);
    display->setLabelText(text);
    display->setMargin(10);
    window->addSubview(display);
    display->show(true);
    // Asks for hiding right away with a delay of 1 second, so no caller has to take the toast
    // down.
    display->hide(true, 1);
}

// --- views and images ---

UIColor PublicKit::colorWithHexValue(unsigned hexValue, double alpha) {
    // Reads the value as 0xRRGGBB: 0xFF8000 gives red 1, green 128/255 (about 0.5) and blue 0.
    // Bits above the lowest 24 are ignored.
    return UIColor(((hexValue >> 16) & 0xFF) / 255.0, ((hexValue >> 8) & 0xFF) / 255.0,
                   (hexValue & 0xFF) / 255.0, alpha);
}

void PublicKit::rollUpView(const std::shared_ptr<UIView>& view, double height) {
    if (!view) return;
    UIView::animateWithDuration(0.2, [&view, height] {
        CGRect frame = view->frame();
        // The position is set, not added to, so repeated calls do not move the view further: a
        // height of 120 puts its top at -120, and 0 brings it back to the top.
        frame.origin.y = -height;
        view->setFrame(frame);
    });
}

std::shared_ptr<UIImage> PublicKit::setLocaImage(const std::string& name) {
    if (name.empty()) return nullptr;
    return UIImage::imageNamed("Qqq_Image.bundle/" + name);
}

std::shared_ptr<UIImage> PublicKit::resizeOriginImage(const std::shared_ptr<UIImage>& image,
                                                      const CGSize& size) {
    if (!image) return nullptr;
    return image->imageScaledToSize(size, 1.0);
}

std::shared_ptr<UIImage> PublicKit::scaleToSize(const std::shared_ptr<UIImage>& image, const CGSize& size) {
    return resizeOriginImage(image, size);
}

std::shared_ptr<UIImage> PublicKit::getImageFromURL(const std::string& url) {
    auto parsed = NSURL::URLWithString(url);
    if (!parsed || !parsed->isHTTP()) return nullptr;
    NSURLRequest request(parsed);
    request.setTimeoutInterval(kImageFetchTimeout);
    std::shared_ptr<const NSHTTPURLResponse> response;
    // Blocks the calling thread until the answer arrives or the timeout passes. The null error
    // argument means that callers cannot tell why a fetch failed.
    auto body = NSURLConnection::sendSynchronousRequest(request, &response, nullptr);
    // An error answer can carry a body too, so only a 2xx status lets the bytes through to the
    // image decoder.
    if (!body || !response || response->statusCode() < 200 || response->statusCode() > 299) return nullptr;
    return UIImage::imageWithData(std::move(*body));
}
