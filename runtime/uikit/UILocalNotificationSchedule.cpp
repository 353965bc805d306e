/*
 * Keeps pending notifications in memory sorted by fire date, mirrors them to a JSON file and runs
 * one timer for the soonest. Public calls load the file first; a change then goes through the
 * sorted list, the save and the re-arming of the timer, in that order. When the timer fires, due
 * entries leave the list, daily ones return with their next date, and delivery comes last. The
 * file reader and the date arithmetic are free functions that do not touch the schedule's state.
 */
#include "runtime/uikit/UILocalNotificationSchedule.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>

#include "runtime/foundation/AtomicFile.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSTimer.h"
#include "runtime/uikit/UIApplication.h"

namespace {

constexpr double kDay = 86400;
// Dates within this of now count as due: the run loop's clock and the date are read apart.
constexpr double kDueSlack = 1e-6;
constexpr std::streamsize kMaxFileBytes = 4 << 20;

const std::set<std::string> kFields = {"fireDate",   "timeZone",  "repeatInterval",
                                       "soundName",  "alertBody", "alertAction",
                                       "applicationIconBadgeNumber", "userInfo"};

bool validDate(double date) {
    // Beyond this no calendar arithmetic is meaningful (and time_t conversions stay defined).
    return std::isfinite(date) && std::fabs(date) < 1e15;
}

Json::Value toJson(const UILocalNotification& n) {
    Json::Value v(Json::objectValue);
    v["fireDate"] = n.fireDate;
    v["timeZone"] = n.timeZone;
    v["repeatInterval"] = n.repeatInterval;
    v["soundName"] = n.soundName;
    v["alertBody"] = n.alertBody;
    v["alertAction"] = n.alertAction;
    v["applicationIconBadgeNumber"] = n.applicationIconBadgeNumber;
    v["userInfo"] = n.userInfo;
    return v;
}

// Exactly the members toJson writes, each of its kind.
bool fromJson(const Json::Value& v, UILocalNotification& n) {
    // The same number of members, all with known names, means that none is missing, so the lookups
    // below find every field.
    if (!v.isObject() || v.size() != kFields.size()) return false;
    for (const auto& name : v.getMemberNames())
        if (!kFields.count(name)) return false;
    const Json::Value& date = v["fireDate"];
    const Json::Value& repeat = v["repeatInterval"];
    const Json::Value& badge = v["applicationIconBadgeNumber"];
    const Json::Value& info = v["userInfo"];
    if (!date.isNumeric() || !validDate(date.asDouble())) return false;
    if (!repeat.isIntegral() || (repeat.asLargestInt() != 0 && repeat.asLargestInt() != NSDayCalendarUnit))
        return false;
    if (!badge.isIntegral() || !badge.isInt()) return false;
    if (!(info.isNull() || info.isObject())) return false;
    for (const char* text : {"timeZone", "soundName", "alertBody", "alertAction"})
        if (!v[text].isString()) return false;
    // Written only once every check has passed, so a rejected value leaves n untouched.
    n.fireDate = date.asDouble();
    n.repeatInterval = static_cast<unsigned>(repeat.asLargestInt());
    n.applicationIconBadgeNumber = badge.asInt();
    n.userInfo = info;
    n.timeZone = v["timeZone"].asString();
    n.soundName = v["soundName"].asString();
    n.alertBody = v["alertBody"].asString();
    n.alertAction = v["alertAction"].asString();
    return true;
}

// The first fire date of a daily notification after `now`: whole days later, at the same local time of day
// when it has a time zone (the device's), else at the same absolute time.
double nextDaily(const UILocalNotification& n, double now) {
    // Jumps close to now instead of stepping from the first date. With fireDate 1000 and now
    // 200000, days is 2 and the candidate 173800 is still past, so one more step gives 260200. A
    // fire date still ahead gives a negative count, which is raised to 0.
    double days = std::floor((now - n.fireDate) / kDay);
    if (days < 0) days = 0;
    if (n.timeZone.empty()) {
        double next = n.fireDate + days * kDay;
        while (next <= now + kDueSlack) next += kDay;
        return next;
    }
    // The calendar functions work in whole seconds; the fraction is set aside and added back to
    // the result.
    const double whole = std::floor(n.fireDate);
    const double fraction = n.fireDate - whole;
    std::time_t base = static_cast<std::time_t>(whole);
    std::tm local{};
    // The limit on days keeps the int conversion and the additions below from overflowing.
    if (!localtime_r(&base, &local) || days > INT_MAX / 2) {
        double next = n.fireDate + days * kDay;
        while (next <= now + kDueSlack) next += kDay;
        return next;
    }
    // Each try starts from a fresh copy, since mktime rewrites its argument. It also carries an
    // overflowing day into the next month, such as January 32 to February 1. With tm_isdst at -1
    // it works out daylight saving for that day itself, so 08:00 stays 08:00 even across a day of
    // 23 or 25 hours.
    for (int add = static_cast<int>(days);; ++add) {
        std::tm day = local;
        day.tm_mday += add;
        day.tm_isdst = -1;
        const std::time_t t = std::mktime(&day);
        const double next = static_cast<double>(t) + fraction;
        if (t != static_cast<std::time_t>(-1) && next > now + kDueSlack) return next;
        // Reached with add at days + 4, the fifth failed try; a plain multiple of 24 hours then
        // ends the loop.
        if (add > static_cast<int>(days) + 3) return n.fireDate + (add + 1) * kDay;  // the zone misbehaves
    }
}

}  // namespace

UILocalNotificationSchedule& UILocalNotificationSchedule::shared() {
    // Never deleted, so the pointer the timer's callback captures stays valid until the process
    // ends.
    static auto* schedule = new UILocalNotificationSchedule();
    return *schedule;
}

std::string UILocalNotificationSchedule::storePath() {
    return NSLibraryDirectory() + "/" + kFileName;
}

std::string UILocalNotificationSchedule::defaultTimeZoneName() {
    // A leading colon is dropped: ":Europe/Paris" gives "Europe/Paris". An empty TZ counts as
    // unset.
    if (const char* tz = std::getenv("TZ"); tz && *tz) return *tz == ':' ? std::string(tz + 1) : std::string(tz);
    char target[512];
    // readlink does not terminate the string, so the length comes from n. A target of
    // "/usr/share/zoneinfo/Europe/Paris" gives what follows the nine characters of "zoneinfo/". If
    // the path is no symbolic link the call fails and "UTC" is returned.
    ssize_t n = ::readlink("/etc/localtime", target, sizeof target - 1);
    if (n > 0) {
        std::string link(target, static_cast<size_t>(n));
        auto at = link.find("zoneinfo/");
        if (at != std::string::npos && at + 9 < link.size()) return link.substr(at + 9);
    }
    return "UTC";
}

bool UILocalNotificationSchedule::schedule(const UILocalNotification& notification) {
    // Must come before the save below, which rewrites the whole file from memory and would
    // otherwise lose the entries of an earlier run.
    load();
    if (!validDate(notification.fireDate)) return false;
    if (notification.repeatInterval != 0 && notification.repeatInterval != NSDayCalendarUnit) return false;
    insert(std::make_shared<const UILocalNotification>(notification));
    save();
    arm();
    return true;
}

std::vector<std::shared_ptr<const UILocalNotification>> UILocalNotificationSchedule::scheduled() {
    load();
    std::vector<std::shared_ptr<const UILocalNotification>> out;
    out.reserve(entries_.size());
    // Hands out the stored objects themselves, not copies, so that cancel can recognise one by its
    // pointer.
    for (const auto& e : entries_) out.push_back(e.notification);
    return out;
}

bool UILocalNotificationSchedule::cancel(const std::shared_ptr<const UILocalNotification>& notification) {
    load();
    if (!notification) return false;
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.notification == notification; });
    if (it == entries_.end())
        it = std::find_if(entries_.begin(), entries_.end(),
                          [&](const Entry& e) { return *e.notification == *notification; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    save();
    arm();
    return true;
}

void UILocalNotificationSchedule::cancelAll() {
    load();
    if (entries_.empty()) return;
    entries_.clear();
    save();
    arm();
}

void UILocalNotificationSchedule::insert(std::shared_ptr<const UILocalNotification> notification) {
    Entry entry{std::move(notification), nextOrder_++};
    // upper_bound places an entry behind those of equal date, which keeps scheduling order without
    // comparing order. The front is therefore the soonest, and arm and fireDue look only there.
    auto at = std::upper_bound(entries_.begin(), entries_.end(), entry, [](const Entry& a, const Entry& b) {
        return a.notification->fireDate < b.notification->fireDate;
    });
    entries_.insert(at, std::move(entry));
    // The system keeps the soonest; the latest (the newest of equal dates) gives way.
    if (entries_.size() > kMaxScheduled) entries_.pop_back();
}

void UILocalNotificationSchedule::load() {
    if (loaded_) return;
    // Set before reading, so a missing or rejected file also counts as loaded and is not tried
    // again until reset.
    loaded_ = true;
    const std::string path = storePath();
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // nothing scheduled yet
    std::string text;
    // Asks for one byte more than the limit, which tells a file of exactly kMaxFileBytes from a
    // larger one. A shorter file sets the stream's fail bit at its end, so only bad() is tested
    // below.
    text.resize(static_cast<size_t>(kMaxFileBytes) + 1);
    in.read(text.data(), kMaxFileBytes + 1);
    text.resize(static_cast<size_t>(in.gcount()));
    const bool complete = !in.bad() && in.gcount() <= kMaxFileBytes;
    in.close();

    Json::Value root;
    // Items are gathered here first, so one bad item rejects the whole file while entries_ is
    // still untouched.
    std::vector<UILocalNotification> read;
    bool good = complete && qz::json::parse(text, root) && root.isObject() && root.size() == 1 &&
                root["notifications"].isArray() && root["notifications"].size() <= kMaxScheduled;
    if (good) {
        for (const auto& item : root["notifications"]) {
            UILocalNotification n;
            if (!fromJson(item, n)) {
                good = false;
                break;
            }
            read.push_back(std::move(n));
        }
    }
    if (!good) {
        NSLog("Local notifications: %s is unreadable; set aside, nothing scheduled", path.c_str());
        moveFileAside(path);
        return;
    }
    const double now = NSDate::now();
    bool changed = false;
    for (auto& n : read) {
        // A past one-shot is dropped and a past daily one moves to its next date. Either way the
        // file no longer matches memory, hence the save after the loop.
        if (n.fireDate <= now + kDueSlack) {
            changed = true;
            if (n.repeatInterval == 0) continue;  // shown by the system while the application was not running
            n.fireDate = nextDaily(n, now);
        }
        insert(std::make_shared<const UILocalNotification>(std::move(n)));
    }
    if (changed) save();
    arm();
}

void UILocalNotificationSchedule::save() {
    Json::Value list(Json::arrayValue);
    for (const auto& e : entries_) list.append(toJson(*e.notification));
    Json::Value root(Json::objectValue);
    root["notifications"] = list;
    const std::string path = storePath();
    if (!writeFileAtomically(path, qz::json::writePretty(root), 0600))
        NSLog("Local notifications: cannot write %s; the schedule lasts only this run", path.c_str());
}

// Must run after every change to entries_, since the single timer waits for the front entry alone.
// An overdue date gives a wait of 0. The common modes let it fire while the run loop is in any
// mode registered as common.
void UILocalNotificationSchedule::arm() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (entries_.empty()) return;
    const double wait = std::max(0.0, entries_.front().notification->fireDate - NSDate::now());
    timer_ = NSTimer::timerWithTimeInterval(wait, false, [this](NSTimer&) { fireDue(); });
    NSRunLoop::mainRunLoop().addTimer(timer_, NSRunLoopCommonModes);
}

void UILocalNotificationSchedule::fireDue() {
    timer_.reset();
    const double now = NSDate::now();
    std::vector<std::shared_ptr<UILocalNotification>> due;
    std::vector<std::shared_ptr<const UILocalNotification>> again;
    while (!entries_.empty() && entries_.front().notification->fireDate <= now + kDueSlack) {
        auto n = entries_.front().notification;
        entries_.erase(entries_.begin());
        // The stored object is const, so delivery gets its own copy, which keeps the date that
        // fired while the repeat moves on.
        due.push_back(std::make_shared<UILocalNotification>(*n));
        if (n->repeatInterval == NSDayCalendarUnit) {
            auto next = std::make_shared<UILocalNotification>(*n);
            next->fireDate = nextDaily(*n, now);
            again.push_back(std::move(next));
        }
    }
    for (auto& n : again) insert(std::move(n));
    // If the timer fires slightly early, nothing is due: the file is left alone and arm simply
    // waits for the rest.
    if (!due.empty()) save();
    arm();
    // Last: the application may schedule or cancel from inside the delivery.
    for (const auto& n : due) deliver(n);
}

void UILocalNotificationSchedule::deliver(const std::shared_ptr<UILocalNotification>& notification) {
    auto app = UIApplication::sharedApplication();
    // Every state other than background counts as foreground, inactive included.
    const bool foreground = app->applicationState() != UIApplicationStateBackground;
    NSLog("Local notification \"%s\" fired: %s", notification->alertBody.c_str(),
          foreground ? "delivered to the application" : "shown by the system");
    fired_.push_back(*notification);
    if (foreground) {
        app->simulateLocalNotification(notification);
    } else if (notification->applicationIconBadgeNumber > 0) {
        // Only a positive number touches the badge; 0 leaves it as it was. In the foreground the
        // badge is not set here.
        app->setApplicationIconBadgeNumber(notification->applicationIconBadgeNumber);
    }
}

void UILocalNotificationSchedule::reset() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    entries_.clear();
    fired_.clear();
    nextOrder_ = 0;
    // Makes the next call that loads read the file again.
    loaded_ = false;
}
