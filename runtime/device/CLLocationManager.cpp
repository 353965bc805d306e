/*
 * Simulates location updates: static setters change one shared state, and fixes or failures travel
 * as main run loop posts to the delegates of updating managers. startUpdatingLocation puts a
 * manager in the shared list and stopUpdatingLocation takes it out; the list holds weak pointers,
 * so being listed keeps no manager alive. The mutex covers the enabled flag and the last position,
 * while the list is used without it and relies on the main thread.
 */
#include "runtime/device/CLLocationManager.h"

#include <mutex>

#include "runtime/foundation/NSRunLoop.h"

namespace {
struct Simulation {
    std::mutex mutex;
    bool enabled = false;
    std::optional<CLLocation> last;
    std::vector<std::weak_ptr<CLLocationManager>> updating;  // main thread
};
Simulation& sim() {
    static auto* s = new Simulation();
    return *s;
}

// Posts `deliver` for each manager updating when the post runs.
template <class Deliver>
void toUpdating(Deliver deliver) {
    NSRunLoop::mainRunLoop().post([deliver] {
        // A copy, because a delegate may start or stop managers during the loop and so change the
        // shared list.
        auto managers = sim().updating;
        for (const auto& weak : managers) {
            auto manager = weak.lock();
            // Tested at each turn, since an earlier delegate in this pass may have stopped or
            // released this manager.
            if (!manager || !manager->isUpdating()) continue;
            if (auto d = manager->delegate()) deliver(*manager, *d);
        }
    });
}
}  // namespace

std::shared_ptr<CLLocationManager> CLLocationManager::create() {
    return std::make_shared<CLLocationManager>(Key());
}

bool CLLocationManager::locationServicesEnabled() {
    std::lock_guard lock(sim().mutex);
    return sim().enabled;
}

std::optional<CLLocation> CLLocationManager::location() const {
    std::lock_guard lock(sim().mutex);
    return sim().last;
}

void CLLocationManager::startUpdatingLocation() {
    if (updating_ || !locationServicesEnabled()) return;
    updating_ = true;
    // A manager destroyed while updating does not take itself out, so its expired entry is dropped
    // here.
    std::erase_if(sim().updating, [](const auto& w) { return w.expired(); });
    sim().updating.push_back(weak_from_this());
}

void CLLocationManager::stopUpdatingLocation() {
    updating_ = false;
    std::erase_if(sim().updating, [this](const auto& w) {
        auto m = w.lock();
        return !m || m.get() == this;
    });
}

void CLLocationManager::setServicesEnabled(bool enabled) {
    std::lock_guard lock(sim().mutex);
    sim().enabled = enabled;
}

void CLLocationManager::setLastKnownLocation(std::optional<CLLocation> location) {
    std::lock_guard lock(sim().mutex);
    sim().last = location;
}

void CLLocationManager::deliverLocation(const CLLocation& location) {
    // Stored before the post runs, so location() can return the fix before any delegate hears of
    // it.
    setLastKnownLocation(location);
    toUpdating([location](CLLocationManager& m, CLLocationManagerDelegate& d) { d.didUpdateLocations(m, {location}); });
}

void CLLocationManager::deliverError(const std::string& error) {
    toUpdating([error](CLLocationManager& m, CLLocationManagerDelegate& d) { d.didFailWithError(m, error); });
}

void CLLocationManager::reset() {
    std::lock_guard lock(sim().mutex);
    sim().enabled = false;
    sim().last.reset();
}
