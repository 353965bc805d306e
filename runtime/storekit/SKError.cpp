/*
 * Maps a store error code to an English message without looking at the domain; code 0 and numbers
 * outside the named cases, such as 42, share the connection message.
 */
#include "runtime/storekit/SKError.h"

std::string SKError::localizedDescription() const {
    switch (code_) {
        case SKErrorClientInvalid:
            return "Client is not allowed to issue the request.";
        case SKErrorPaymentCancelled:
            return "The payment was cancelled.";
        case SKErrorPaymentInvalid:
            return "The purchase identifier was invalid.";
        case SKErrorPaymentNotAllowed:
            return "This device is not allowed to make the payment.";
        case SKErrorStoreProductNotAvailable:
            return "The product is not available in the current storefront.";
        default:
            return "Cannot connect to the store.";
    }
}
