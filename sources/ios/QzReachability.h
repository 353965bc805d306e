#pragma once

#include <cstdint>
#include <memory>

class SCNetworkReachability;

// Posted on the default notification centre, with the QzReachability as its object, on each change of the
// network while the notifier runs.
inline constexpr const char* kNetworkReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

// Network reachability that also tells the generation of a mobile connection. Main thread only.
class QzReachability : public std::enable_shared_from_this<QzReachability> {
  public:
    enum NetworkStatus {
        NotReachable = 0,
        ReachableViaWiFi = 1,
        ReachableViaWWAN = 2,  // mobile, generation not determined
        ReachableVia2G = 3,
        ReachableVia3G = 4,
        ReachableVia4G = 5,
    };

    // Reachability of the Internet at large: the zero IPv4 address.
    static std::shared_ptr<QzReachability> reachabilityForInternetConnection();

    // Changes reach the notification centre from now on, on the main run loop. False when the target could
    // not take the callback or the run loop.
    bool startNotifier();
    void stopNotifier();
    NetworkStatus currentReachabilityStatus() const;
    // Writes the flags to the system log, then maps them to a status.
    NetworkStatus networkStatusForFlags(std::uint32_t flags) const;

    ~QzReachability();

    struct Key {
      private:
        Key() = default;
        friend class QzReachability;
    };
    QzReachability(Key, std::shared_ptr<SCNetworkReachability> target);

  private:
    std::shared_ptr<SCNetworkReachability> target_;
};
