/*
 * Hands out one shared adapter, created on first use and never destroyed.
 */
#include "orvelLogic/Products/ZHSDK/ZHSDK.h"

const std::shared_ptr<ZHSDK>& ZHSDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<ZHSDK>(std::make_shared<ZHSDK>());
    return *instance;
}
