/*
 * Keeps a single MMINSDK, so its product list is shared too.
 */
#include "orvelLogic/Products/MMIN/MMINSDK.h"

const std::shared_ptr<MMINSDK>& MMINSDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<MMINSDK>(std::make_shared<MMINSDK>());
    return *instance;
}
