#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Reachability flags, the platform's bits.
enum : std::uint32_t {
    kSCNetworkReachabilityFlagsTransientConnection = 1u << 0,
    kSCNetworkReachabilityFlagsReachable = 1u << 1,
    kSCNetworkReachabilityFlagsConnectionRequired = 1u << 2,
    kSCNetworkReachabilityFlagsConnectionOnTraffic = 1u << 3,
    kSCNetworkReachabilityFlagsInterventionRequired = 1u << 4,
    kSCNetworkReachabilityFlagsConnectionOnDemand = 1u << 5,
    kSCNetworkReachabilityFlagsIsLocalAddress = 1u << 16,
    kSCNetworkReachabilityFlagsIsDirect = 1u << 17,
    kSCNetworkReachabilityFlagsIsWWAN = 1u << 18,
};

// A reachability target: a host name or an IPv4 address. Headless, the flags come from the simulated network:
// one set for every target unless a target has its own, and either may be made unreadable. A scheduled target
// with a callback hears each change of its flags once, on the main run loop; a target destroyed before that
// hears nothing. Main thread, except the test setters, which are safe from any thread.
class SCNetworkReachability : public std::enable_shared_from_this<SCNetworkReachability> {
  public:
    using Callback = std::function<void(SCNetworkReachability& target, std::uint32_t flags)>;

    // Null when the name is empty or refused.
    static std::shared_ptr<SCNetworkReachability> createWithName(const std::string& host);
    // Dotted IPv4 text ("0.0.0.0", "169.254.0.0"); null when it is no such address or refused.
    static std::shared_ptr<SCNetworkReachability> createWithAddress(const std::string& ipv4);

    const std::string& target() const { return target_; }
    // Nothing when the flags cannot be read.
    std::optional<std::uint32_t> flags() const;
    bool setCallback(Callback callback);
    // Delivery of changes on the main run loop; false without a callback.
    bool scheduleWithRunLoop();
    void unscheduleFromRunLoop();
    bool isScheduled() const { return scheduled_; }
    ~SCNetworkReachability();

    // --- the simulated network (tests and the host's QZ_NETWORK) ---
    // Flags of every target without flags of its own; nothing makes them unreadable.
    static void setFlags(std::optional<std::uint32_t> flags);
    // Flags of one target ("host:NAME" or "addr:A.B.C.D", as target() reads); nothing makes them unreadable.
    static void setFlagsForTarget(const std::string& target, std::optional<std::uint32_t> flags);
    // Names and addresses that the factories refuse.
    static void refuse(const std::string& hostOrAddress);
    // Back to the machine's default: reachable and direct when the machine has a network interface up besides
    // the loopback, else not reachable; no per-target flags, nothing refused.
    static void reset();
    // The flags of a machine on a Wi-Fi or wired network, and of one on the mobile network.
    static std::uint32_t wifiFlags();
    static std::uint32_t mobileFlags();

    struct Key {
      private:
        Key() = default;
        friend class SCNetworkReachability;
    };
    SCNetworkReachability(Key, std::string target);

  private:
    static std::shared_ptr<SCNetworkReachability> make(const std::string& target);
    static void announce();

    std::string target_;
    Callback callback_;
    bool scheduled_ = false;
};
