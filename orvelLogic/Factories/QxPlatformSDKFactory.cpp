/*
 * Hands out the adapter this build uses; sdkInstance() goes straight to QxZwelSDK's shared object
 * and does not need the factory instance.
 */
#include "orvelLogic/Factories/QxPlatformSDKFactory.h"

#include "orvelLogic/Products/ZwelSDK/QxZwelSDK.h"

const std::shared_ptr<QxPlatformSDKFactory>& QxPlatformSDKFactory::factory() {
    static auto* instance =
        new std::shared_ptr<QxPlatformSDKFactory>(std::make_shared<QxPlatformSDKFactory>());
    return *instance;
}

std::shared_ptr<QxAbstractSDK> QxPlatformSDKFactory::sdkInstance() {
    return QxZwelSDK::sharedSDK();
}
