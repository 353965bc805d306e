/*
 * Keeps the single shared adapter behind a heap pointer, so program exit does not destroy it.
 */
#include "orvelLogic/Products/VodrexApplePay/VodrexApplePaySDK.h"

const std::shared_ptr<VodrexApplePaySDK>& VodrexApplePaySDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<VodrexApplePaySDK>(std::make_shared<VodrexApplePaySDK>());
    return *instance;
}
