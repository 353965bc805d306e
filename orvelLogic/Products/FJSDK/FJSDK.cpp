/*
 * Creates one FJSDK on first use and returns it ever after.
 */
#include "orvelLogic/Products/FJSDK/FJSDK.h"

const std::shared_ptr<FJSDK>& FJSDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<FJSDK>(std::make_shared<FJSDK>());
    return *instance;
}
