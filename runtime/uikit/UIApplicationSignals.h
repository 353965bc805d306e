#pragma once

// Turns the shell's signals into main-run-loop events. The handler only writes the signal number into a pipe;
// a reader thread posts it to the main run loop, where UIApplication::handleSignal runs. No application code
// ever runs inside the handler.
//
// The reader is also the backstop a device's watchdog would be: a script that never returns to the run loop
// cannot serve a terminate. A second SIGINT/SIGTERM, or a terminate not served within the bound, ends the
// process at once with the standard streams flushed and status 128 + signal.
class UIApplicationSignals {
  public:
    // Installs the handlers for SIGINT, SIGTERM, SIGUSR1 and SIGUSR2; false when the pipe or thread fails.
    static bool install();
    // Restores the previous handlers and ends the reader thread (and with it every backstop).
    static void uninstall();

    // How long a terminate may take to be served; 3 s unless set (0 < seconds <= 600). Any thread.
    static void setTerminateBound(double seconds);
    static double terminateBound();
    // A terminate that will be asked for in `seconds` from now (a timed end): unless uninstall() comes first,
    // the process ends at `seconds` + the bound with status 128 + signalNumber. Any thread, before or after
    // install(); a later call replaces an earlier one.
    static void armTerminateBackstop(double seconds, int signalNumber);
};
