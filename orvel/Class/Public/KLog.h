#pragma once

// The front end's log lines, on the system log. Debug lines (most begin "orvel--") are written only while the
// initialisation record's debug flag is set (KGameData's isDebug); the few failure lines that are part of the
// front end's behaviour in every mode go through `always`. Never pass a password, code, key or enciphered
// value. Safe from any thread.
class KLog {
  public:
    static void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void always(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
