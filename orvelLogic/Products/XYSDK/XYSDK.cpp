/*
 * Hands out one shared adapter, created on first use and never destroyed.
 */
#include "orvelLogic/Products/XYSDK/XYSDK.h"

const std::shared_ptr<XYSDK>& XYSDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<XYSDK>(std::make_shared<XYSDK>());
    return *instance;
}
