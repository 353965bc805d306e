/*
 * Reads seconds either from the steady clock or from a stored virtual value, as one atomic flag
 * decides.
 */
#include "runtime/foundation/Clock.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<bool> g_virtual{false};
std::atomic<double> g_virtualNow{0.0};

double realNow() {
    using namespace std::chrono;
    // Set on the first call, so real readings count from about zero.
    static const steady_clock::time_point start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

}  // namespace

double Clock::now() {
    if (g_virtual.load()) return g_virtualNow.load();
    return realNow();
}

bool Clock::isVirtual() {
    return g_virtual.load();
}

void Clock::useVirtual() {
    if (g_virtual.load()) return;
    // Stored before the flag, so a thread that sees virtual time also finds a reading.
    g_virtualNow.store(realNow());
    g_virtual.store(true);
}

void Clock::useReal() {
    g_virtual.store(false);
}

void Clock::setVirtualNow(double seconds) {
    if (!g_virtual.load()) return;
    double cur = g_virtualNow.load();
    // A failed exchange reloads cur, so the loop ends once a later time is stored.
    while (seconds > cur && !g_virtualNow.compare_exchange_weak(cur, seconds)) {
    }
}
