#pragma once

// Turns the shell's signals into main-run-loop events. The handler only writes the signal number into a pipe;
// a reader thread posts it to the main run loop, where UIApplication::handleSignal runs. No application code
// ever runs inside the handler.
class UIApplicationSignals {
  public:
    // Installs the handlers for SIGINT, SIGTERM, SIGUSR1 and SIGUSR2; false when the pipe or thread fails.
    static bool install();
    // Restores the previous handlers and ends the reader thread.
    static void uninstall();
};
