/*
 * Gives all callers the same DJSDK, even when first calls coincide.
 */
#include "orvelLogic/Products/DJSDK/DJSDK.h"

const std::shared_ptr<DJSDK>& DJSDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<DJSDK>(std::make_shared<DJSDK>());
    return *instance;
}
