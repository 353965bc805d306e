/*
 * Creates the shared MMSDK at the first call and reuses it.
 */
#include "orvelLogic/Products/MMSDK/MMSDK.h"

const std::shared_ptr<MMSDK>& MMSDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<MMSDK>(std::make_shared<MMSDK>());
    return *instance;
}
