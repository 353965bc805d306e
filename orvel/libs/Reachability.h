#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>

class SCNetworkReachability;

// Network status as the front end's probe reports it. 2 belongs to the value set but is never produced.
enum NetworkStatus : int {
    NotReachable = 0,
    ReachableViaWiFi = 1,
    ReachableReserved = 2,
    ReachableViaWWANTransient = 3,  // mobile network, connection required and transient
    ReachableViaWWAN = 4,
};

// Posted on the default centre, with the probe as the object, on each change of a started probe's target.
inline constexpr const char kReachabilityChangedNotification[] = "kNetworkReachabilityChangedNotification";

// The front end's network reachability probe for one host name or IPv4 address. The system's own users create
// one, read the status once and drop it; a started probe posts kReachabilityChangedNotification from the run
// loop of the thread that started it (the main one). Destroying a probe stops its notifier: a destroyed probe
// never posts. Reading the status is safe from any thread; starting and stopping is main-thread work.
class Reachability : public std::enable_shared_from_this<Reachability> {
  public:
    // Null when the platform refuses the name or address.
    static std::shared_ptr<Reachability> reachabilityWithHostName(const std::string& hostName);
    // IPv4 only; null for another family or a refused address.
    static std::shared_ptr<Reachability> reachabilityWithAddress(const sockaddr_in& hostAddress);
    // The zero address 0.0.0.0: is there a route to the internet at all.
    static std::shared_ptr<Reachability> reachabilityForInternetConnection();
    // The link-local network 169.254.0.0, judged by the local Wi-Fi rule.
    static std::shared_ptr<Reachability> reachabilityForLocalWiFi();

    // True only when the change callback is set and the target is scheduled.
    bool startNotifier();
    void stopNotifier();

    // 0 when the flags cannot be read. Each evaluation writes one "Reachability Flag Status: " debug line.
    NetworkStatus currentReachabilityStatus() const;
    // False when the flags cannot be read.
    bool connectionRequired() const;

    // The two evaluation rules over the platform's flag bits.
    NetworkStatus networkStatusForFlags(std::uint32_t flags) const;
    NetworkStatus localWiFiStatusForFlags(std::uint32_t flags) const;

    bool alwaysReturnLocalWiFiStatus() const { return alwaysReturnLocalWiFiStatus_; }

    ~Reachability();

    struct Key {
      private:
        Key() = default;
        friend class Reachability;
    };
    Reachability(Key, std::shared_ptr<SCNetworkReachability> target, bool localWiFi);

  private:
    static std::shared_ptr<Reachability> withAddressText(const std::string& ipv4, bool localWiFi);

    std::shared_ptr<SCNetworkReachability> reachabilityRef_;
    bool alwaysReturnLocalWiFiStatus_ = false;
};
