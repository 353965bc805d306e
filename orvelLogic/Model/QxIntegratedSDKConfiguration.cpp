/*
 * Creates the shared state on first use and takes the debug switch from its init record.
 */
#include "orvelLogic/Model/QxIntegratedSDKConfiguration.h"

#include "orvelLogic/Model/QxIntegratedSDKInitInfo.h"
#include "orvelLogic/Model/QxIntegratedSDKPaymentInfo.h"

QxIntegratedSDKConfiguration& QxIntegratedSDKConfiguration::sharedConfiguration() {
    static auto* configuration = new QxIntegratedSDKConfiguration();  // never destroyed
    return *configuration;
}

// Assigning over the object keeps its address, so references already held stay valid.
void QxIntegratedSDKConfiguration::reset() {
    *this = QxIntegratedSDKConfiguration();
}

bool QxIntegratedSDKConfiguration::isDebugMode() const {
    return initInfo && initInfo->isDebugMode();
}
