/*
 * Holds the simulated device's telephony facts in one record for the whole process, so every
 * CTTelephonyNetworkInfo object gives the same answers. Readers return copies made under the
 * mutex, and each fact is set on its own: a carrier can be present without a radio technology or a
 * SIM status.
 */
#include "runtime/device/CTTelephonyNetworkInfo.h"

#include <mutex>

namespace {
struct Telephony {
    std::mutex mutex;
    std::optional<CTCarrier> carrier;
    std::optional<std::string> technology;
    std::optional<std::string> sim;
};
Telephony& telephony() {
    // Allocated once and not freed, so a thread that still asks during exit finds a live mutex.
    static auto* t = new Telephony();
    return *t;
}
}  // namespace

std::optional<CTCarrier> CTTelephonyNetworkInfo::subscriberCellularProvider() const {
    std::lock_guard lock(telephony().mutex);
    return telephony().carrier;
}

std::optional<std::string> CTTelephonyNetworkInfo::currentRadioAccessTechnology() const {
    std::lock_guard lock(telephony().mutex);
    return telephony().technology;
}

std::optional<std::string> CTTelephonyNetworkInfo::simStatus() {
    std::lock_guard lock(telephony().mutex);
    return telephony().sim;
}

void CTTelephonyNetworkInfo::setCarrier(std::optional<CTCarrier> carrier) {
    std::lock_guard lock(telephony().mutex);
    telephony().carrier = std::move(carrier);
}

void CTTelephonyNetworkInfo::setRadioAccessTechnology(std::optional<std::string> technology) {
    std::lock_guard lock(telephony().mutex);
    telephony().technology = std::move(technology);
}

void CTTelephonyNetworkInfo::setSIMStatus(std::optional<std::string> status) {
    std::lock_guard lock(telephony().mutex);
    telephony().sim = std::move(status);
}

void CTTelephonyNetworkInfo::reset() {
    // One lock spans the three clears, so no setter can slip in between them.
    std::lock_guard lock(telephony().mutex);
    telephony().carrier.reset();
    telephony().technology.reset();
    telephony().sim.reset();
}
