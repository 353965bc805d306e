#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/foundation/URLEscaping.h"
#include "runtime/uikit/CGGeometry.h"
#include "runtime/uikit/UIColor.h"

class NSBundle;
class NSURL;
class UIImage;
class UIView;

// The front end's shared utilities, all class-level: signatures, random texts, time stamps, device report
// fields, user defaults, dates, files. The device-field operations (randomNumber, timeString,
// resolutionString, carrierCode, currentReachableStatus, deviceUniqueIdentifier, parameterStringFromDictionary,
// md5, valueOfUserDefaultsForKey, setUserDefaultsValue) keep no shared state and are safe from any thread; the
// rest is main-thread work.
class PublicKit {
  public:
    // --- alerts and progress displays (main thread) ---
    // An alert with one button "确定" and no delegate; an empty title or message is left out.
    static void showSimpleAlertWithMessage(const std::string& message, const std::string& title);
    // A new progress display (activity indicator, the text as its label) over the view, shown animated.
    static void showLoadingView(const std::shared_ptr<UIView>& view, const std::string& text);
    // Hides the view's newest progress display, animated, and takes it off the view; none: nothing.
    static void hideLoadingView(const std::shared_ptr<UIView>& view);
    // Turns the view's newest progress display into the text alone and hides it after the delay (seconds).
    static void hideLoadingView(const std::shared_ptr<UIView>& view, double delay, const std::string& text);
    // The text alone on the key window (margin 10), shown animated and hidden after 1 second.
    static void showToast(const std::string& text);

    // --- views and images (main thread) ---
    // Red, green and blue from the bytes of 0xRRGGBB (higher bits are ignored), each byte / 255.
    static UIColor colorWithHexValue(unsigned hexValue, double alpha);
    // Animates the view's frame over 0.2 s up to y = -height (x and size kept).
    static void rollUpView(const std::shared_ptr<UIView>& view, double height);
    // The image of that name in "Qqq_Image.bundle" of the application bundle; null when absent.
    static std::shared_ptr<UIImage> setLocaImage(const std::string& name);
    // The image drawn at that size, scale 1; null for no image.
    static std::shared_ptr<UIImage> resizeOriginImage(const std::shared_ptr<UIImage>& image,
                                                      const CGSize& size);
    static std::shared_ptr<UIImage> scaleToSize(const std::shared_ptr<UIImage>& image, const CGSize& size);
    // An image fetched synchronously over http or https (peers verified) within kImageFetchTimeout seconds;
    // null for another scheme, a failed or non-2xx answer, or bytes that are no image.
    static std::shared_ptr<UIImage> getImageFromURL(const std::string& url);
    static constexpr double kImageFetchTimeout = 15;

    // --- signatures and random texts ---
    // The platform's MD5 text: 32 lower-case hexadecimal digits of the MD5 of the text up to its first zero byte.
    static std::string md5(const std::string& text);
    // 40 lower-case hexadecimal digits of the SHA-1 of the text's bytes.
    static std::string digest(const std::string& text);
    // n characters drawn uniformly (secure source) from "0"-"9" and "a"-"z"; "" when n <= 0.
    static std::string randomNumber(int n);
    // Uniform in [from, to]; `from` when the range is empty or inverted.
    static int getRandomNumber(int from, int to);
    // A 64-bit number as base-64 digits (0-9, a-z, A-Z, "-", "_"), most significant first, after its low 32 bits
    // are mixed with the build's mask; "" for a negative number.
    static std::string base64Encode(std::int64_t number);

    // --- device report fields ---
    // Seconds since 1970 UTC, truncated, as 64-bit decimal text.
    static std::string timeString();
    // "WxH" of the main screen in pixels.
    static std::string resolutionString();
    // "1" to "4" from the mobile country and network codes ("4" for no SIM and other countries).
    static std::string carrierCode();
    // The network code "net" of the build's probe host: "3" Wi-Fi, "1" and "2" mobile, "4" none.
    static std::string currentReachableStatus();
    // The zero-address route: reachable and no connection required.
    static bool connectedToNetwork();
    // The advertising identifier from system version 6 on, else "0".
    static std::string deviceUniqueIdentifier();
    // False only when the SIM status says not inserted; an absent status counts as inserted.
    static bool SIMHasInserted();
    static bool isMultitaskingSupported();

    // --- texts, dates, defaults, pasteboard ---
    // key=value pairs joined by "&" in their order, unescaped; "" when empty. The API client signs this text.
    static std::string parameterStringFromDictionary(const qz::url::QueryItems& dictionary);
    // Pattern letters y M d H m s; device time zone. Nothing when the text does not match the pattern.
    static std::optional<double> dateFromString(const std::string& text, const std::string& format);
    // "" for an invalid pattern.
    static std::string stringFromDate(double secondsSince1970, const std::string& format);
    // Null when absent.
    static Json::Value valueOfUserDefaultsForKey(const std::string& key);
    // A null value removes the key.
    static void setUserDefaultsValue(const Json::Value& value, const std::string& key);
    static void copyText(const std::string& text);

    // --- bundles and files ---
    // "Qqq_Image.bundle" of the application bundle; null when missing.
    static std::shared_ptr<NSBundle> mainResourceBundle();
    // The documents or temporary folder, with the sub path appended when not empty.
    static std::string docPathWithSubPath(const std::string& subPath);
    static std::shared_ptr<const NSURL> docUrlWithSubPath(const std::string& subPath);
    static std::string tmpPathWithSubPath(const std::string& subPath);
    static std::shared_ptr<const NSURL> tmpUrlWithSubPath(const std::string& subPath);
    // False for an empty path or a file in the way; an existing folder is fine; else made with its parents.
    static bool createDirIfNeededWithDirPath(const std::string& dirPath);
    // The same under the documents folder; a sub path with a ".." part is refused.
    static bool createDirIfNeededWithDirSubPath(const std::string& subPath);
    // False for an empty path or when removal fails; true when nothing was there.
    static bool deleteFilesWithPath(const std::string& path);
    // The same under the documents folder; a sub path with a ".." part, or none, is refused.
    static bool deleteFilesWithSubPath(const std::string& subPath);
    // Bytes of the regular files under a folder, sub-folders included (links not followed); 0 when missing.
    static std::uint64_t fileSizeForDir(const std::string& dirPath);
    // "%.1fG", "%.1fM" or "%.1fK" of a byte count.
    static std::string displaySizeForSize(std::int64_t size);

    // --- the platform's app store; the opened URL is recorded by the application ---
    // False for an app id that is not all digits.
    static bool commentWithAppId(const std::string& appId);
    static bool downloadWithAppId(const std::string& appId);
};
