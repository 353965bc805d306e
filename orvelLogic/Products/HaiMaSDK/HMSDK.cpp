/*
 * Holds the single shared HMSDK, made on the first request.
 */
#include "orvelLogic/Products/HaiMaSDK/HMSDK.h"

const std::shared_ptr<HMSDK>& HMSDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<HMSDK>(std::make_shared<HMSDK>());
    return *instance;
}
