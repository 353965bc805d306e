/*
 * Answers reachability queries from a simulated network and tells scheduled targets when their
 * flags change. The most specific answer wins: the target's own flags, then the default for all
 * targets, then the machine's interfaces. Setting flags stores them and calls announce, which
 * posts a main run loop pass that compares each scheduled target's flags with what it heard last.
 * The mutex guards the flags and the refusals; scheduled and lastHeard are used without it and
 * belong to the main thread.
 */
#include "runtime/device/SCNetworkReachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "runtime/foundation/NSRunLoop.h"

namespace {

struct Network {
    std::mutex mutex;
    // Tells a default that was never set, where the machine's interfaces decide, from one set to
    // nothing, which means unreadable.
    bool defaultSet = false;
    std::optional<std::uint32_t> defaults;
    std::map<std::string, std::optional<std::uint32_t>> perTarget;
    std::set<std::string> refused;
    // Scheduled targets and the flags each heard last; main thread.
    std::vector<std::weak_ptr<SCNetworkReachability>> scheduled;
    // Keyed by address, so an entry must go when its target does; a later target at the same
    // address would otherwise inherit it.
    std::map<const SCNetworkReachability*, std::optional<std::uint32_t>> lastHeard;
};

Network& network() {
    static auto* n = new Network();
    return *n;
}

std::optional<std::uint32_t> machineFlags() {
    ifaddrs* list = nullptr;
    // A failed query counts as not reachable (0), not as unreadable.
    if (getifaddrs(&list) != 0) return 0u;
    bool up = false;
    for (ifaddrs* i = list; i; i = i->ifa_next)
        if (i->ifa_addr && (i->ifa_flags & IFF_UP) && !(i->ifa_flags & IFF_LOOPBACK) &&
            (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6))
            up = true;
    freeifaddrs(list);
    return up ? SCNetworkReachability::wifiFlags() : 0u;
}

std::optional<std::uint32_t> flagsOf(const std::string& target) {
    Network& n = network();
    std::lock_guard lock(n.mutex);
    // The presence of an entry decides, not its value: an entry holding nothing makes this target
    // unreadable and does not fall back to the default.
    if (auto it = n.perTarget.find(target); it != n.perTarget.end()) return it->second;
    if (n.defaultSet) return n.defaults;
    return machineFlags();
}

}  // namespace

std::uint32_t SCNetworkReachability::wifiFlags() {
    return kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsDirect;
}

std::uint32_t SCNetworkReachability::mobileFlags() {
    return kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN;
}

SCNetworkReachability::SCNetworkReachability(Key, std::string target) : target_(std::move(target)) {}

SCNetworkReachability::~SCNetworkReachability() {
    // The weak pointer left in scheduled has expired by now and is dropped by a later pass; the
    // raw key has no such check and must go here.
    if (scheduled_) network().lastHeard.erase(this);
}

std::shared_ptr<SCNetworkReachability> SCNetworkReachability::make(const std::string& target) {
    return std::make_shared<SCNetworkReachability>(Key(), target);
}

std::shared_ptr<SCNetworkReachability> SCNetworkReachability::createWithName(const std::string& host) {
    if (host.empty() || host.find('\0') != std::string::npos) return nullptr;
    {
        std::lock_guard lock(network().mutex);
        if (network().refused.count(host)) return nullptr;
    }
    return make("host:" + host);
}

std::shared_ptr<SCNetworkReachability> SCNetworkReachability::createWithAddress(const std::string& ipv4) {
    in_addr addr{};
    if (inet_pton(AF_INET, ipv4.c_str(), &addr) != 1) return nullptr;
    {
        std::lock_guard lock(network().mutex);
        if (network().refused.count(ipv4)) return nullptr;
    }
    return make("addr:" + ipv4);
}

std::optional<std::uint32_t> SCNetworkReachability::flags() const {
    return flagsOf(target_);
}

bool SCNetworkReachability::setCallback(Callback callback) {
    callback_ = std::move(callback);
    return true;
}

bool SCNetworkReachability::scheduleWithRunLoop() {
    if (!callback_) return false;
    if (scheduled_) return true;
    scheduled_ = true;
    Network& n = network();
    n.scheduled.push_back(weak_from_this());
    // The current flags are the starting point, so scheduling alone causes no callback; only a
    // later difference does.
    n.lastHeard[this] = flags();
    return true;
}

void SCNetworkReachability::unscheduleFromRunLoop() {
    if (!scheduled_) return;
    scheduled_ = false;
    Network& n = network();
    n.lastHeard.erase(this);
    std::erase_if(n.scheduled, [this](const auto& w) {
        auto s = w.lock();
        return !s || s.get() == this;
    });
}

void SCNetworkReachability::announce() {
    // On the main thread: each scheduled target whose flags differ from what it heard last hears them once.
    NSRunLoop::mainRunLoop().post([] {
        Network& n = network();
        // A copy, because a callback may schedule or unschedule targets and so change the shared
        // list.
        std::vector<std::weak_ptr<SCNetworkReachability>> targets = n.scheduled;
        for (const auto& weak : targets) {
            auto target = weak.lock();
            if (!target || !target->scheduled_) continue;
            // Read when the pass runs, not when it was posted: flags changed and set back before
            // then cause no callback, and several changes are heard as one.
            auto now = target->flags();
            auto& heard = n.lastHeard[target.get()];
            if (heard == now) continue;
            // Stored before the callback, which may unschedule the target and erase the entry that
            // heard refers to.
            heard = now;
            Callback callback = target->callback_;  // the callback may reset or unschedule the target
            // Unreadable flags arrive as 0, the same as not reachable; the callback can ask
            // target.flags() to tell them apart. Going from 0 to unreadable still counts as a
            // change, because the comparison uses the optional values.
            if (callback) callback(*target, now.value_or(0));
        }
        std::erase_if(n.scheduled, [](const auto& w) { return w.expired(); });
    });
}

void SCNetworkReachability::setFlags(std::optional<std::uint32_t> flags) {
    {
        std::lock_guard lock(network().mutex);
        network().defaultSet = true;
        network().defaults = flags;
    }
    announce();
}

void SCNetworkReachability::setFlagsForTarget(const std::string& target, std::optional<std::uint32_t> flags) {
    {
        std::lock_guard lock(network().mutex);
        network().perTarget[target] = flags;
    }
    announce();
}

void SCNetworkReachability::refuse(const std::string& hostOrAddress) {
    std::lock_guard lock(network().mutex);
    network().refused.insert(hostOrAddress);
}

void SCNetworkReachability::reset() {
    // Scheduled targets stay scheduled and nothing is announced here; they hear any difference in
    // the pass after the next setFlags or setFlagsForTarget.
    std::lock_guard lock(network().mutex);
    network().defaultSet = false;
    network().defaults.reset();
    network().perTarget.clear();
    network().refused.clear();
}
