/*
 * Hands out one shared adapter, created on first use and never destroyed.
 */
#include "orvelLogic/Products/TBSDK/TBSDK.h"

const std::shared_ptr<TBSDK>& TBSDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<TBSDK>(std::make_shared<TBSDK>());
    return *instance;
}
