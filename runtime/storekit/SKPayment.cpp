/*
 * Builds a shared payment for one unit of a product.
 */
#include "runtime/storekit/SKPayment.h"

std::shared_ptr<SKPayment> SKPayment::paymentWithProductIdentifier(const std::string& productIdentifier) {
    return std::make_shared<SKPayment>(productIdentifier, 1);
}
