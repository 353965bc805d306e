/*
 * Holds one PPSDK for the process, built when first asked for.
 */
#include "orvelLogic/Products/PPSDK/PPSDK.h"

const std::shared_ptr<PPSDK>& PPSDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<PPSDK>(std::make_shared<PPSDK>());
    return *instance;
}
