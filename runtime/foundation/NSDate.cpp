/*
 * Gives the system clock's time, or a set base plus what Clock has advanced since: set to 1000
 * when Clock reads 5, it gives 1002.5 at 7.5. One mutex keeps base and Clock reading paired.
 */
#include "runtime/foundation/NSDate.h"

#include <chrono>
#include <mutex>

#include "runtime/foundation/Clock.h"

namespace {
std::mutex g_mutex;
bool g_set = false;
double g_base = 0, g_clockAtBase = 0;
}  // namespace

double NSDate::now() {
    {
        std::lock_guard lock(g_mutex);
        if (g_set) return g_base + (Clock::now() - g_clockAtBase);
    }
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void NSDate::setNow(double secondsSince1970) {
    std::lock_guard lock(g_mutex);
    g_set = true;
    g_base = secondsSince1970;
    g_clockAtBase = Clock::now();
}

void NSDate::useSystemTime() {
    std::lock_guard lock(g_mutex);
    g_set = false;
}
