/*
 * Builds the shared I4SDK once and never deletes it.
 */
#include "orvelLogic/Products/I4SDK/I4SDK.h"

const std::shared_ptr<I4SDK>& I4SDK::sharedSDK() {
    static auto* instance = new std::shared_ptr<I4SDK>(std::make_shared<I4SDK>());
    return *instance;
}
