#pragma once

// Runs the application: creates the delegate from the registered class `delegateClassName` (see
// UIApplicationDelegate::registerClass), launches it, makes it active and runs the main run loop in the
// default mode until UIApplication::stop or terminate. While it runs, SIGINT and SIGTERM terminate, SIGUSR1
// sends the application to the background and SIGUSR2 brings it back. Returns the exit code: the one given to
// stop, 0 after a terminate, 1 when the delegate class is unknown or a main is already running.
// principalClassName: only nullptr or "UIApplication" exist here.
int UIApplicationMain(int argc, char* argv[], const char* principalClassName, const char* delegateClassName);
