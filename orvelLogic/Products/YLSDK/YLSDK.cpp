/*
 * Hands out one shared adapter, created on first use and never destroyed.
 */
#include "orvelLogic/Products/YLSDK/YLSDK.h"

const std::shared_ptr<YLSDK>& YLSDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<YLSDK>(std::make_shared<YLSDK>());
    return *instance;
}
