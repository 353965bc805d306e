/*
 * Builds probes for a host name or IPv4 address and turns the platform's reachability flags into a
 * NetworkStatus. The factories refuse a null target, so the other methods use reachabilityRef_
 * unchecked. A status read fetches the flags anew and applies one of two rules, chosen when the
 * probe was built. A started probe announces changes without passing the flags on, so observers
 * ask it for the status.
 */
#include "orvel/libs/Reachability.h"

#include <arpa/inet.h>

#include "orvel/Class/Public/KLog.h"
#include "runtime/device/SCNetworkReachability.h"
#include "runtime/foundation/NSNotificationCenter.h"

namespace {

// A debug line: it passes only in debug mode.
void logFlags(std::uint32_t flags, const char* comment) {
    // An unset bit prints as '-', so a target that is only reachable shows as "-R -------".
    auto bit = [flags](std::uint32_t mask, char letter) { return (flags & mask) ? letter : '-'; };
    KLog::debug("Reachability Flag Status: %c%c %c%c%c%c%c%c%c %s", bit(kSCNetworkReachabilityFlagsIsWWAN, 'W'),
          bit(kSCNetworkReachabilityFlagsReachable, 'R'), bit(kSCNetworkReachabilityFlagsTransientConnection, 't'),
          bit(kSCNetworkReachabilityFlagsConnectionRequired, 'c'),
          bit(kSCNetworkReachabilityFlagsConnectionOnTraffic, 'C'),
          bit(kSCNetworkReachabilityFlagsInterventionRequired, 'i'),
          bit(kSCNetworkReachabilityFlagsConnectionOnDemand, 'D'), bit(kSCNetworkReachabilityFlagsIsLocalAddress, 'l'),
          bit(kSCNetworkReachabilityFlagsIsDirect, 'd'), comment);
}

}  // namespace

// Only the class can make a Key, so probes come from the factories and belong to a shared_ptr,
// which weak_from_this() in startNotifier needs.
Reachability::Reachability(Key, std::shared_ptr<SCNetworkReachability> target, bool localWiFi)
    : reachabilityRef_(std::move(target)), alwaysReturnLocalWiFiStatus_(localWiFi) {}

Reachability::~Reachability() {
    stopNotifier();
}

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(const std::string& hostName) {
    auto target = SCNetworkReachability::createWithName(hostName);
    if (!target) return nullptr;
    return std::make_shared<Reachability>(Key(), std::move(target), false);
}

std::shared_ptr<Reachability> Reachability::withAddressText(const std::string& ipv4, bool localWiFi) {
    auto target = SCNetworkReachability::createWithAddress(ipv4);
    if (!target) return nullptr;
    return std::make_shared<Reachability>(Key(), std::move(target), localWiFi);
}

// The address goes through its dotted text form; the port is not used.
std::shared_ptr<Reachability> Reachability::reachabilityWithAddress(const sockaddr_in& hostAddress) {
    if (hostAddress.sin_family != AF_INET) return nullptr;
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &hostAddress.sin_addr, text, sizeof text)) return nullptr;
    return withAddressText(text, false);
}

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
    sockaddr_in zero{};
    // The family must be set, or reachabilityWithAddress refuses the address and the probe is
    // null.
    zero.sin_family = AF_INET;
    return reachabilityWithAddress(zero);
}

std::shared_ptr<Reachability> Reachability::reachabilityForLocalWiFi() {
    return withAddressText("169.254.0.0", true);
}

bool Reachability::startNotifier() {
    // The callback holds the probe weakly: a probe destroyed before a change arrives posts nothing.
    std::weak_ptr<Reachability> weak = weak_from_this();
    bool set = reachabilityRef_->setCallback([weak](SCNetworkReachability&, std::uint32_t) {
        // The locked pointer keeps the probe alive through the post, even if an observer drops the
        // last other reference.
        auto self = weak.lock();
        if (!self) return;
        NSNotificationCenter::defaultCenter().postNotificationName(kReachabilityChangedNotification, self);
    });
    // Scheduling is skipped when the callback could not be set.
    return set && reachabilityRef_->scheduleWithRunLoop();
}

void Reachability::stopNotifier() {
    reachabilityRef_->unscheduleFromRunLoop();
}

NetworkStatus Reachability::localWiFiStatusForFlags(std::uint32_t flags) const {
    logFlags(flags, "localWiFiStatusForFlags");
    // Both bits are needed: a link-local target that is reachable but not direct counts as not
    // reachable.
    const std::uint32_t both = kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsDirect;
    return (flags & both) == both ? ReachableViaWiFi : NotReachable;
}

// Reachable is tested first, as the other bits do not matter without it. After that the mobile bit
// picks the branch, and a required connection can make the status NotReachable only off the mobile
// network.
NetworkStatus Reachability::networkStatusForFlags(std::uint32_t flags) const {
    logFlags(flags, "networkStatusForFlags");
    if (!(flags & kSCNetworkReachabilityFlagsReachable)) return NotReachable;
    const bool required = flags & kSCNetworkReachabilityFlagsConnectionRequired;
    if (!(flags & kSCNetworkReachabilityFlagsIsWWAN)) {
        if (!required) return ReachableViaWiFi;
        const bool automatic =
            flags & (kSCNetworkReachabilityFlagsConnectionOnTraffic | kSCNetworkReachabilityFlagsConnectionOnDemand);
        const bool intervention = flags & kSCNetworkReachabilityFlagsInterventionRequired;
        // A required connection still counts as Wi-Fi if it comes up by itself: Reachable,
        // ConnectionRequired and ConnectionOnDemand give ReachableViaWiFi, and adding
        // InterventionRequired gives NotReachable.
        return automatic && !intervention ? ReachableViaWiFi : NotReachable;
    }
    const bool transient = flags & kSCNetworkReachabilityFlagsTransientConnection;
    // Transient alone is not enough: without ConnectionRequired the result stays ReachableViaWWAN.
    return required && transient ? ReachableViaWWANTransient : ReachableViaWWAN;
}

NetworkStatus Reachability::currentReachabilityStatus() const {
    auto flags = reachabilityRef_->flags();
    // Unreadable flags end here, before either rule runs, so no flag line is logged.
    if (!flags) return NotReachable;
    return alwaysReturnLocalWiFiStatus_ ? localWiFiStatusForFlags(*flags) : networkStatusForFlags(*flags);
}

// Looks at one bit without testing Reachable, so it can be true while the status is NotReachable.
bool Reachability::connectionRequired() const {
    auto flags = reachabilityRef_->flags();
    return flags && (*flags & kSCNetworkReachabilityFlagsConnectionRequired);
}
