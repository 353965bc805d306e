/*
 * Turns the system's reachability flags into a network status and announces changes.
 * currentReachabilityStatus reads the flags on demand and maps them through networkStatusForFlags;
 * independently of that, startNotifier has the target's callback post a notification. An object
 * must be owned by a shared_ptr before startNotifier is called, since the callback finds it
 * through a weak pointer.
 */
#include "sources/ios/QzReachability.h"

#include "runtime/device/CTTelephonyNetworkInfo.h"
#include "runtime/device/SCNetworkReachability.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/uikit/UIDevice.h"

QzReachability::QzReachability(Key, std::shared_ptr<SCNetworkReachability> target) : target_(std::move(target)) {}

QzReachability::~QzReachability() {
    stopNotifier();
}

std::shared_ptr<QzReachability> QzReachability::reachabilityForInternetConnection() {
    // make_shared needs a public constructor; the Key argument, which only this class can create,
    // keeps other code from using it.
    return std::make_shared<QzReachability>(Key(), SCNetworkReachability::createWithAddress("0.0.0.0"));
}

bool QzReachability::startNotifier() {
    if (!target_) return false;
    // This object owns the target and the target holds the callback, so a strong pointer in it
    // would form a cycle and the destructor would never run.
    std::weak_ptr<QzReachability> weak = weak_from_this();
    const bool registered = target_->setCallback([weak](SCNetworkReachability&, std::uint32_t) {
        if (auto self = weak.lock())
            NSNotificationCenter::defaultCenter().postNotificationName(kNetworkReachabilityChangedNotification,
                                                                       self);
    });
    // The run loop is not joined when the callback was refused.
    return registered && target_->scheduleWithRunLoop();
}

void QzReachability::stopNotifier() {
    if (target_) target_->unscheduleFromRunLoop();
}

QzReachability::NetworkStatus QzReachability::currentReachabilityStatus() const {
    if (!target_) return NotReachable;
    auto flags = target_->flags();
    // Flags that cannot be read count as no network.
    if (!flags) return NotReachable;
    return networkStatusForFlags(*flags);
}

QzReachability::NetworkStatus QzReachability::networkStatusForFlags(std::uint32_t flags) const {
    auto bit = [flags](std::uint32_t mask, char set) { return (flags & mask) ? set : '-'; };
    NSLog("Reachability Flag Status: %c%c %c%c%c%c%c%c%c %s\n", bit(kSCNetworkReachabilityFlagsIsWWAN, 'W'),
          bit(kSCNetworkReachabilityFlagsReachable, 'R'), bit(kSCNetworkReachabilityFlagsTransientConnection, 't'),
          bit(kSCNetworkReachabilityFlagsConnectionRequired, 'c'),
          bit(kSCNetworkReachabilityFlagsConnectionOnTraffic, 'C'),
          bit(kSCNetworkReachabilityFlagsInterventionRequired, 'i'),
          bit(kSCNetworkReachabilityFlagsConnectionOnDemand, 'D'), bit(kSCNetworkReachabilityFlagsIsLocalAddress, 'l'),
          bit(kSCNetworkReachabilityFlagsIsDirect, 'd'), "networkStatusForFlags");

    if (!(flags & kSCNetworkReachabilityFlagsReachable)) return NotReachable;
    const bool required = flags & kSCNetworkReachabilityFlagsConnectionRequired;
    const bool transient = flags & kSCNetworkReachabilityFlagsTransientConnection;
    if (!(flags & kSCNetworkReachabilityFlagsIsWWAN)) {
        if (!required) return ReachableViaWiFi;
        // A connection that must first be set up counts as Wi-Fi only if the system can bring it
        // up by itself, on demand or on traffic, without the user stepping in.
        const bool automatic =
            flags & (kSCNetworkReachabilityFlagsConnectionOnDemand | kSCNetworkReachabilityFlagsConnectionOnTraffic);
        const bool intervention = flags & kSCNetworkReachabilityFlagsInterventionRequired;
        return automatic && !intervention ? ReachableViaWiFi : NotReachable;
    }
    // The radio technology is asked for from system version 7 on; with no answer, the flags below
    // decide.
    if (UIDevice::currentDevice()->systemVersionFloat() >= 7.0f) {
        if (auto radio = CTTelephonyNetworkInfo().currentRadioAccessTechnology()) {
            if (*radio == CTRadioAccessTechnologyLTE) return ReachableVia4G;
            if (*radio == CTRadioAccessTechnologyEdge || *radio == CTRadioAccessTechnologyGPRS) return ReachableVia2G;
            // Any technology not named above is reported as 3G.
            return ReachableVia3G;
        }
    }
    // Estimates the generation from the flags alone: transient with a connection required gives
    // 2G, transient without it 3G, and not transient leaves it undetermined.
    if (transient) return required ? ReachableVia2G : ReachableVia3G;
    return ReachableViaWWAN;
}
