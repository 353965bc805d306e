#pragma once

// The clock of the main run loop, in seconds. Real (monotonic) by default; tests switch it to virtual time,
// which moves only when they advance it (NSRunLoop::advance), so timers fire deterministically.
class Clock {
  public:
    // Any thread.
    static double now();
    static bool isVirtual();

    // Switches to virtual time starting at the current reading, so existing timers keep their distance.
    static void useVirtual();
    static void useReal();
    // Virtual time only; a reading earlier than now() is ignored (the clock never goes back).
    static void setVirtualNow(double seconds);
};
