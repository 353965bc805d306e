/*
 * Serves one IASDK to every caller, created on first use.
 */
#include "orvelLogic/Products/IASDK/IASDK.h"

const std::shared_ptr<IASDK>& IASDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<IASDK>(std::make_shared<IASDK>());
    return *instance;
}
