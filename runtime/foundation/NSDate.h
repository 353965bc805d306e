#pragma once

// Wall-clock time in seconds since 1970-01-01 UTC. Real by default; tests set it to a date, from where it moves
// with the run loop's clock (so virtual time moves it too). Safe from any thread.
class NSDate {
  public:
    static double now();
    static void setNow(double secondsSince1970);
    // Back to the system's time.
    static void useSystemTime();
};
