/*
 * Sets only the view controller; every other field keeps the default from its declaration.
 */
#include "orvel/Class/API/QqqPlatformInitInfo.h"

#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIWindow.h"

QqqPlatformInitInfo::QqqPlatformInitInfo() {
    if (auto window = UIApplication::sharedApplication()->keyWindow())
        viewController = window->rootViewController();
}
