/*
 * Keeps one shared NDSDK behind a pointer that is never deleted.
 */
#include "orvelLogic/Products/91SDK/NDSDK.h"

const std::shared_ptr<NDSDK>& NDSDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<NDSDK>(std::make_shared<NDSDK>());
    return *instance;
}
