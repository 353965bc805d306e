/*
 * Serves device requests from Lua scripts: measuring text, the clipboard, opening addresses, free
 * space, device and network identity, local notifications and pruning a folder. registerWithBridge
 * ties the operations to script names and has to run before scripts can reach them. A call arrives
 * as an array of arguments, the readers at the top turn its loosely typed values into C++ ones,
 * and the result goes back as a CCLuaValue. Lasting state sits mainly outside, in the keychain and
 * the application object; the model table and the reachability probe are built here on first use
 * and kept for the life of the process.
 */
#include "sources/ios/MyOcHelper.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include <json/value.h>

#include "runtime/device/CTTelephonyNetworkInfo.h"
#include "runtime/device/KeychainItem.h"
#include "runtime/device/UIPasteboard.h"
#include "runtime/engine/CCLog.h"
#include "runtime/foundation/Crypto.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/URLEscaping.h"
#include "runtime/lua/CCLuaObjcBridge.h"
#include "runtime/lua/LuaBinding.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIFont.h"
#include "runtime/uikit/UIStringDrawing.h"
#include "sources/SandboxPath.h"
#include "sources/ios/QzPushNotificationIOS.h"
#include "sources/ios/QzReachability.h"

using cocos2d::CCLuaObjcBridge;
using cocos2d::CCLuaValue;
using cocos2d::CCLuaValueArray;
using cocos2d::CCLuaValueDict;

namespace {

constexpr const char* kClass = "MyOcHelper";
constexpr const char* kUUIDItem = "DrovenpitUUID";
constexpr double kTextHeightLimit = 30.0;

// ---- reading the bridge's values the way the device reads a dictionary ----

const CCLuaValue* find(const CCLuaValueDict& args, const char* key) {
    // The pointer leads into args, so it is good only while that dictionary lives unchanged. Null
    // means a missing key, which the readers below turn into a default.
    auto it = args.find(key);
    return it == args.end() ? nullptr : &it->second;
}

// Script strings become text up to their first zero byte.
std::optional<std::string> textOf(const CCLuaValueDict& args, const char* key) {
    const CCLuaValue* v = find(args, key);
    // Numbers are not converted to text. Nullopt lets a caller tell a missing text from an empty
    // one.
    if (!v || v->getType() != cocos2d::CCLuaValueTypeString) return std::nullopt;
    const std::string& s = v->stringValue();
    // Without a zero byte, find gives npos and substr keeps the whole string.
    return s.substr(0, s.find('\0'));
}

// For operations that treat a missing text and an empty one alike.
std::string textOr(const CCLuaValueDict& args, const char* key) {
    return textOf(args, key).value_or("");
}

// The 64-bit reader, needed for byte counts: 3000000000 would not fit the int that intOf returns.
std::int64_t longOf(const CCLuaValueDict& args, const char* key) {
    const CCLuaValue* v = find(args, key);
    if (!v) return 0;
    switch (v->getType()) {
        case cocos2d::CCLuaValueTypeInt:
        case cocos2d::CCLuaValueTypeFloat:
            return qz::lua::numberToLongLong(v->numberValue());
        case cocos2d::CCLuaValueTypeBoolean:
            return v->booleanValue() ? 1 : 0;
        case cocos2d::CCLuaValueTypeString:
            return qz::json::longLongValue(Json::Value(v->stringValue()));
        default:
            return 0;
    }
}

// Accepts null, so the result of find can be passed straight in, as can the address of an element
// of an argument list.
int intOf(const CCLuaValue* v) {
    if (v && (v->getType() == cocos2d::CCLuaValueTypeInt || v->getType() == cocos2d::CCLuaValueTypeFloat))
        return qz::lua::numberToInt(v->numberValue());
    if (v && v->getType() == cocos2d::CCLuaValueTypeString) return qz::json::intValue(Json::Value(v->stringValue()));
    // Kinds without a number reading end here along with booleans: true gives 1, while false, null
    // and a table give 0.
    return v && v->getType() == cocos2d::CCLuaValueTypeBoolean && v->booleanValue() ? 1 : 0;
}

int intOf(const CCLuaValueDict& args, const char* key) {
    return intOf(find(args, key));
}

bool boolOf(const CCLuaValueDict& args, const char* key) {
    const CCLuaValue* v = find(args, key);
    if (!v) return false;
    switch (v->getType()) {
        case cocos2d::CCLuaValueTypeBoolean:
            return v->booleanValue();
        case cocos2d::CCLuaValueTypeInt:
        case cocos2d::CCLuaValueTypeFloat:
            // NaN compares unequal to 0, so without the second test it would read as true.
            return v->numberValue() != 0 && !std::isnan(v->numberValue());
        case cocos2d::CCLuaValueTypeString:
            return qz::json::boolValue(Json::Value(v->stringValue()));
        default:
            return false;
    }
}

// Returns a reference, so the fallback must be a static that outlives the call. With no table
// passed, each key then reads as missing.
const CCLuaValueDict& dictArg(const CCLuaValueArray& args) {
    static const CCLuaValueDict empty;
    if (args.empty() || args.front().getType() != cocos2d::CCLuaValueTypeDict) return empty;
    return args.front().dictValue();
}

// The counterpart of textOf for an argument passed by position instead of by key.
std::optional<std::string> listText(const CCLuaValue& v) {
    if (v.getType() != cocos2d::CCLuaValueTypeString) return std::nullopt;
    const std::string& s = v.stringValue();
    return s.substr(0, s.find('\0'));
}

// ---- device model ----

const std::map<std::string, std::string>& modelTable() {
    // The table is allocated once and never freed, so it stays usable even while static objects
    // are being destroyed at exit.
    static const auto* table = [] {
        auto* t = new std::map<std::string, std::string>();
        const std::pair<std::vector<const char*>, const char*> rows[] = {
            {{"iPhone1,1"}, "iPhone2G"},
            {{"iPhone1,2"}, "iPhone3G"},
            {{"iPhone2,1"}, "iPhone3GS"},
            {{"iPhone3,1", "iPhone3,2", "iPhone3,3"}, "iPhone4"},
            {{"iPhone4,1"}, "iPhone4S"},
            {{"iPhone5,1", "iPhone5,2"}, "iPhone5"},
            {{"iPhone5,3", "iPhone5,4"}, "iPhone5c"},
            {{"iPhone6,1", "iPhone6,2"}, "iPhone5s"},
            {{"iPhone7,1"}, "iPhon6Plus"},
            {{"iPhone7,2"}, "iPhone6"},
            {{"iPod1,1"}, "iPodTouch1G"},
            {{"iPod2,1"}, "iPodTouch2G"},
            {{"iPod3,1"}, "iPodTouch3G"},
            {{"iPod4,1"}, "iPodTouch4G"},
            {{"iPod5,1"}, "iPodTouch5G"},
            {{"iPad1,1"}, "iPad1G"},
            {{"iPad2,1", "iPad2,2", "iPad2,3", "iPad2,4"}, "iPad2"},
            {{"iPad2,5", "iPad2,6", "iPad2,7"}, "iPadMini1G"},
            {{"iPad3,1", "iPad3,2", "iPad3,3"}, "iPad3"},
            {{"iPad3,4", "iPad3,5", "iPad3,6"}, "iPad4"},
            {{"iPad4,1", "iPad4,2", "iPad4,3"}, "iPadAir"},
            {{"iPad4,4", "iPad4,5", "iPad4,6"}, "iPadMini2G"},
            {{"i386", "x86_64"}, "iPhoneSimulator"},
        };
        // Flattens the grouped rows into one entry per machine: the iPhone5 row yields "iPhone5,1"
        // and "iPhone5,2", both leading to "iPhone5".
        for (const auto& [machines, model] : rows)
            for (const char* machine : machines) (*t)[machine] = model;
        return t;
    }();
    return *table;
}

// getNetworkType deals with NotReachable before calling this, so from there "NULL" could only come
// from a status that has no case here.
const char* statusText(QzReachability::NetworkStatus status) {
    switch (status) {
        case QzReachability::ReachableViaWiFi:
            return "WIFI";
        case QzReachability::ReachableViaWWAN:
            return "MOBILE";
        case QzReachability::ReachableVia2G:
            return "2G";
        case QzReachability::ReachableVia3G:
            return "3G";
        case QzReachability::ReachableVia4G:
            return "4G";
        default:
            return "NULL";
    }
}

// ---- folders ----

struct Dated {
    std::string name;
    // Kept with its nanoseconds, so entries changed within the same second can still be put in
    // order.
    struct timespec modified;
};

bool earlier(const struct timespec& a, const struct timespec& b) {
    // Nanoseconds count only when the seconds are equal: 10 s 900 ns is earlier than 11 s 5 ns.
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

}  // namespace

MyOcHelper::TextSize MyOcHelper::getTextSize(const std::string& fontName, int fontSize,
                                             const std::optional<std::string>& text) {
    if (!text) return {};
    const UIFont font = UIFont::fontWithName(fontName.empty() ? "Helvetica" : fontName, fontSize);
    // FLT_MAX puts no practical bound on the width, so the height is the only real limit on the
    // measurement.
    const CGSize size = sizeWithFont(*text, font, CGSizeMake(FLT_MAX, kTextHeightLimit), NSLineBreakByWordWrapping);
    // The casts drop the fraction: a width of 57.8 is reported as 57.
    return {static_cast<int>(size.width), static_cast<int>(size.height)};
}

void MyOcHelper::CopyToClipboard(const std::string& text) {
    UIPasteboard::generalPasteboard().setString(text);
}

void MyOcHelper::openBrower(const std::string& url) {
    auto parsed = NSURL::URLWithString(url);
    if (!parsed || !parsed->isHTTP()) {
        cocos2d::CCLog("MyOcHelper: openBrower takes only http and https addresses; not opened");
        return;
    }
    // What is opened is the parsed URL's own text, not the script's raw string, so the address
    // that was checked is the one that goes out.
    UIApplication::sharedApplication()->openURL(parsed->absoluteString());
}

void MyOcHelper::updateAppVersion(const std::string& url) {
    if (url.empty()) return;
    UIApplication::sharedApplication()->openURL("itms-services://?action=download-manifest&url=https://" +
                                                qz::url::escapeURL(url));
}

int MyOcHelper::checkAvailableBlock(std::int64_t needSpace) {
    // The writable folder's file system, counting only the blocks an unprivileged application may use.
    std::int64_t freeBytes = -1;
    struct statvfs fs {};
    // When the call fails, freeBytes stays at -1 and a need of 0 bytes or more is answered with 0.
    if (::statvfs(NSDocumentsDirectory().c_str(), &fs) == 0) {
        const std::uint64_t blocks = fs.f_bavail, size = fs.f_frsize;
        const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX);
        // The product could exceed the signed 64-bit range, so it is tested by division first and
        // capped at INT64_MAX; the zero test protects that division. In the plain case 1000 blocks
        // of 4096 bytes give 4096000.
        freeBytes = size != 0 && blocks > limit / size ? INT64_MAX : static_cast<std::int64_t>(blocks * size);
    }
    return freeBytes >= needSpace ? 1 : 0;
}

// A machine the table lacks comes back unchanged, so "iPhone8,1" is reported as "iPhone8,1".
std::string MyOcHelper::modelForMachine(const std::string& machine) {
    auto it = modelTable().find(machine);
    return it == modelTable().end() ? machine : it->second;
}

std::string MyOcHelper::getCurrentDeviceModel() {
    return modelForMachine(UIDevice::currentDevice()->machine());
}

std::shared_ptr<QzReachability> MyOcHelper::reachability() {
    static const std::shared_ptr<QzReachability> probe = [] {
        auto r = QzReachability::reachabilityForInternetConnection();
        // The result is not used: getNetworkType reads the flags afresh on each call and does not
        // wait for a notification.
        r->startNotifier();
        return r;
    }();
    return probe;
}

std::string MyOcHelper::getNetworkType() {
    const QzReachability::NetworkStatus status = reachability()->currentReachabilityStatus();
    // Offline is reported as an empty string, with no carrier appended.
    if (status == QzReachability::NotReachable) return "";
    const std::string type = statusText(status);
    auto carrier = CTTelephonyNetworkInfo().subscriberCellularProvider();
    // The suffix depends on the carrier's codes, not on the kind of connection, so Wi-Fi can also
    // give "WIFI_" plus the carrier name. A carrier with codes but no name leaves a bare
    // underscore, as in "4G_".
    if (carrier && carrier->mobileCountryCode && carrier->mobileNetworkCode)
        return type + "_" + carrier->carrierName.value_or("");
    return type;
}

std::string MyOcHelper::gen_uuid() {
    return Crypto::uuidString();
}

std::string MyOcHelper::getKeyChainValue() {
    KeychainItem item(kUUIDItem);
    std::string uuid = item.secret();
    // An empty secret counts as none stored. If the write below fails, a later call that still
    // finds nothing makes a different UUID.
    if (uuid.empty()) {
        uuid = gen_uuid();
        item.setSecret(uuid);  // a failed write is not reported; the text is answered all the same
    }
    return uuid;
}

// Joins four fields in a fixed order: model, UUID, network, system version. Offline the third is
// empty and two bars stand side by side. The call can also create the stored UUID, through
// getKeyChainValue.
std::string MyOcHelper::get_device_info() {
    return getCurrentDeviceModel() + "|" + getKeyChainValue() + "|" + getNetworkType() + "|" +
           UIDevice::currentDevice()->systemVersion();
}

void MyOcHelper::addNoticfy(const std::string& info1, int time1, const std::optional<std::string>& str1,
                            bool isAudio1) {
    // The id is what removeNoticfy later matches on, so a notification without one could not be
    // singled out for removal.
    if (!str1) {
        cocos2d::CCLog("MyOcHelper: addNoticfy without \"str1\"; nothing scheduled");
        return;
    }
    // The last argument is repeatDaily, so notifications made here fire once. The result of
    // schedule is not passed on to the script.
    QzPushNotificationIOS::schedule(info1, time1, *str1, isAudio1, false);
}

void MyOcHelper::removeNoticfy(const std::string& idText) {
    QzPushNotificationIOS::removeNoticfy(idText);
}

void MyOcHelper::removeAllNotifycation() {
    // Covers the application's whole schedule, whatever the ids. Unlike removeNoticfy, there is no
    // badge reset here.
    UIApplication::sharedApplication()->cancelAllLocalNotifications();
}

bool MyOcHelper::removeOldFile(const std::string& folder, int count) {
    const qz::SandboxPath::Resolved where = qz::SandboxPath::resolve(folder);
    if (where.place != qz::SandboxPath::Place::Root && where.place != qz::SandboxPath::Place::Inside) {
        cocos2d::CCLog("MyOcHelper: removeOldFile refused for \"%s\": %s", folder.c_str(),
                       qz::SandboxPath::describe(where.place));
        // Refusals and failures answer true just like a deletion, so the result says nothing about
        // whether an entry was removed.
        return true;
    }
    // Opened without following a link in its last component, so the listing stays in the sandbox.
    const int dirFd = ::open(where.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return true;
    // On success the stream owns dirFd and closedir closes it; only when fdopendir fails does the
    // descriptor have to be closed by hand.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return true;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        // Copied at once, because the next readdir may overwrite the entry.
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    std::vector<Dated> dated;
    // A count of 0 or less means no lower limit, and testing it first keeps a negative number from
    // becoming a huge size_t. With a count of 3, a folder of two entries is left alone and a
    // folder of three loses one.
    if (count <= 0 || names.size() >= static_cast<size_t>(count)) {
        for (const auto& name : names) {
            struct stat st {};
            // Names are looked up relative to dirFd, so this has to happen before closedir closes
            // it. A link is dated by itself, not by its target, and an entry that cannot be
            // examined drops out of the choice.
            if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) dated.push_back({name, st.st_mtim});
        }
    }
    ::closedir(dir);
    // Empty when the folder holds too few entries, none at all, or none that could be examined;
    // front() below needs at least one.
    if (dated.empty()) return true;
    // Points into dated, which must not grow from here on. The comparison is strict, so among
    // equal dates the entry listed first is taken.
    const Dated* oldest = &dated.front();
    for (const auto& d : dated)
        if (earlier(d.modified, oldest->modified)) oldest = &d;
    // remove_all takes a link itself, never what it points to, and does not follow links inside a folder.
    std::error_code ignored;
    // Removes one entry per call, a folder with all its contents. The error_code form keeps a file
    // system failure from being thrown into the script's call.
    std::filesystem::remove_all(where.path + "/" + oldest->name, ignored);
    return true;
}

void MyOcHelper::registerWithBridge() {
    // Wraps an operation that takes one table. The handler runs after this function has returned,
    // so body is captured by copy.
    auto keyed = [](const char* name, auto body) {
        CCLuaObjcBridge::registerStaticMethod(kClass, name, 1, [body](const CCLuaValueArray& args) {
            return body(dictArg(args));
        });
    };
    // Wraps an operation without arguments; whatever the array holds is ignored.
    auto none = [](const char* name, auto body) {
        CCLuaObjcBridge::registerStaticMethod(kClass, name, 0, [body](const CCLuaValueArray&) { return body(); });
    };
    keyed("getTextSize", [](const CCLuaValueDict& a) {
        // Text stays optional here, so a missing one is told apart from an empty one, which is
        // measured.
        TextSize size = getTextSize(textOr(a, "FontName"), intOf(a, "FontSize"), textOf(a, "Text"));
        return CCLuaValue::dictValue(
            {{"width", CCLuaValue::intValue(size.width)}, {"height", CCLuaValue::intValue(size.height)}});
    });
    keyed("CopyToClipboard", [](const CCLuaValueDict& a) {
        // A missing or non-text "txt" leaves the clipboard as it is, while an empty text is still
        // copied.
        if (auto text = textOf(a, "txt")) CopyToClipboard(*text);
        return CCLuaValue();
    });
    keyed("openBrower", [](const CCLuaValueDict& a) {
        if (auto url = textOf(a, "url")) openBrower(*url);
        return CCLuaValue();
    });
    keyed("updateAppVersion", [](const CCLuaValueDict& a) {
        updateAppVersion(textOr(a, "url"));
        return CCLuaValue();
    });
    keyed("checkAvailableBlock", [](const CCLuaValueDict& a) {
        // A missing need_space reads as 0, and the answer is then 1 whenever the file system could
        // be queried.
        return CCLuaValue::intValue(checkAvailableBlock(longOf(a, "need_space")));
    });
    keyed("addNoticfy", [](const CCLuaValueDict& a) {
        // Without "isAudio1" the notification is silent, and without "time1" it is due at once.
        addNoticfy(textOr(a, "info1"), intOf(a, "time1"), textOf(a, "str1"), boolOf(a, "isAudio1"));
        return CCLuaValue();
    });
    none("getCurrentDeviceModel", [] { return CCLuaValue::stringValue(getCurrentDeviceModel()); });
    none("getNetworkType", [] { return CCLuaValue::stringValue(getNetworkType()); });
    none("getKeyChainValue", [] { return CCLuaValue::stringValue(getKeyChainValue()); });
    none("gen_uuid", [] { return CCLuaValue::stringValue(gen_uuid()); });
    none("get_device_info", [] { return CCLuaValue::stringValue(get_device_info()); });
    none("removeAllNotifycation", [] {
        removeAllNotifycation();
        return CCLuaValue();
    });
    // Takes its id by position, not from a table, so it bypasses keyed; front() relies on the
    // array holding the one argument declared here.
    CCLuaObjcBridge::registerStaticMethod(kClass, "removeNoticfy", 1, [](const CCLuaValueArray& args) {
        if (auto id = listText(args.front())) {
            removeNoticfy(*id);
        } else {
            // An id that is no text matches nothing; the badge is reset all the same.
            UIApplication::sharedApplication()->setApplicationIconBadgeNumber(0);
        }
        return CCLuaValue();
    });
    CCLuaObjcBridge::registerStaticMethod(kClass, "removeOldFile:withNum", 2, [](const CCLuaValueArray& args) {
        // A count that cannot be read as a number becomes 0, which removeOldFile takes as no lower
        // limit. A folder that is no text skips the deletion.
        if (auto folder = listText(args.front())) removeOldFile(*folder, intOf(&args.back()));
        return CCLuaValue::booleanValue(true);
    });
}
