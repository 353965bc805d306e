/*
 * Keeps the shared application pointer and leaves frame driving to CCDirectorCaller. Constructing
 * an application makes it the shared one, and run() starts the loop only if launching succeeds.
 */
#include "runtime/engine/CCApplication.h"

#include "runtime/engine/CCDirectorCaller.h"

NS_CC_BEGIN

CCApplication* CCApplication::sm_pSharedApplication = nullptr;

CCApplication::CCApplication() {
    sm_pSharedApplication = this;
}

CCApplication::~CCApplication() {
    // An instance that has been replaced as the shared one leaves its successor registered.
    if (sm_pSharedApplication == this) sm_pSharedApplication = nullptr;
}

CCApplication* CCApplication::sharedApplication() {
    return sm_pSharedApplication;
}

void CCApplication::setAnimationInterval(double seconds) {
    CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(seconds);
}

TargetPlatform CCApplication::getTargetPlatform() {
    return kTargetIphone;
}

int CCApplication::run() {
    if (applicationDidFinishLaunching()) CCDirectorCaller::sharedDirectorCaller()->startMainLoop();
    return 0;
}

NS_CC_END
