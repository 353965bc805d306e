/*
 * Returns one lazily created QxKYSDK that lasts until the process ends.
 */
#include "orvelLogic/Products/KYSDK/QxKYSDK.h"

const std::shared_ptr<QxKYSDK>& QxKYSDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<QxKYSDK>(std::make_shared<QxKYSDK>());
    return *instance;
}
