/*
 * Makes the shared IToolsSDK on demand and keeps it for good.
 */
#include "orvelLogic/Products/IToolsSDK/IToolsSDK.h"

const std::shared_ptr<IToolsSDK>& IToolsSDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<IToolsSDK>(std::make_shared<IToolsSDK>());
    return *instance;
}
