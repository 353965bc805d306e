/*
 * Keeps one process-wide identifier string behind a mutex. Each read or write holds the lock for
 * its whole duration, and readers get a copy. The tracking state is not stored but worked out from
 * the string on request.
 */
#include "runtime/device/ASIdentifierManager.h"

#include <mutex>

namespace {
constexpr const char* kZero = "00000000-0000-0000-0000-000000000000";
std::mutex g_mutex;
std::string g_id;
}  // namespace

ASIdentifierManager& ASIdentifierManager::sharedManager() {
    static auto* manager = new ASIdentifierManager();
    return *manager;
}

std::string ASIdentifierManager::advertisingIdentifier() const {
    std::lock_guard lock(g_mutex);
    return g_id.empty() ? kZero : g_id;
}

bool ASIdentifierManager::isAdvertisingTrackingEnabled() const {
    std::lock_guard lock(g_mutex);
    return !g_id.empty() && g_id != kZero;
}

void ASIdentifierManager::setAdvertisingIdentifier(const std::string& uuid) {
    std::lock_guard lock(g_mutex);
    g_id = uuid;
}
