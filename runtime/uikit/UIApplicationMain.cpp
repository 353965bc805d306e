/*
 * Runs the application from start to exit code: checks the arguments, creates the delegate,
 * launches, then blocks in the main run loop until it is stopped. A refused start returns 1 before
 * any application state changes.
 */
#include "runtime/uikit/UIApplicationMain.h"

#include <cstdio>
#include <cstring>

#include "runtime/foundation/NSRunLoop.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIApplicationDelegate.h"
#include "runtime/uikit/UIApplicationSignals.h"

int UIApplicationMain(int argc, char* argv[], const char* principalClassName, const char* delegateClassName) {
    if (principalClassName && std::strcmp(principalClassName, "UIApplication") != 0) {
        std::fprintf(stderr, "UIApplicationMain: unknown application class \"%s\"\n", principalClassName);
        return 1;
    }
    auto app = UIApplication::sharedApplication();
    if (app->isRunning()) {
        std::fprintf(stderr, "UIApplicationMain: the application is already running\n");
        return 1;
    }
    // A null name becomes "", because std::string cannot be built from null.
    const char* name = delegateClassName ? delegateClassName : "";
    auto delegate = UIApplicationDelegate::createInstance(name);
    if (!delegate) {
        std::fprintf(stderr, "UIApplicationMain: no application delegate class named \"%s\"\n", name);
        return 1;
    }
    app->beginMain(std::move(delegate));
    // Installed after beginMain, because terminate does nothing until the application is running.
    // Failure is only reported; the run goes on without signals.
    if (!UIApplicationSignals::install()) {
        std::fprintf(stderr, "UIApplicationMain: signals are not handled (no pipe or thread)\n");
    }
    app->launch(Json::Value(Json::objectValue));
    NSRunLoop::mainRunLoop().run(NSDefaultRunLoopMode);
    // Handling ends before endMain clears the running state and releases the delegate.
    UIApplicationSignals::uninstall();
    return app->endMain();
}
